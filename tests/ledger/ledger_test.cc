// The ledger. The data service and its item set over a test ledger (the sample data plus
// hostile entries) in a file and on a server, against a plain scan of the ledger file;
// ledgers that cannot be served, refused logins and lost connections, each one error naming
// the ledger and the cause; and twenty clerks' processes reading one ledger at once.
// The server is the throwaway one that pg_cluster.sh starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "apps/glledger/generator.h"
#include "apps/glledger/ledger_builder.h"
#include "apps/glledger/ledger_copy.h"
#include "contracts/error.h"
#include "contracts/list_kinds.h"
#include "contracts/prog_ids.h"
#include "ledger/background_worker.h"
#include "ledger/db/ledger_error.h"
#include "ledger/entries.h"
#include "ledger/item_set.h"
#include "ledger/ledger_at.h"
#include "ledger/ledger_schema.h"
#include "ledger/ledger_service.h"
#include "ledger/ledger_upgrade.h"
#include "ledger/pg/pg_copy_rows.h"
#include "ledger/register_ledger.h"
#include "ledger/service/interim_accounts.h"
#include "ledger/service/set_catalogue.h"
#include "ledger/service/set_reads.h"
#include "ledger/service/set_versions.h"
#include "ledger/snapshot.h"
#include "ledger/sqlite/file_write.h"
#include "ledger/sqlite/sqlite_db.h"
#include "platform/class_registry.h"
#include "platform/keyed_collection.h"
#include "recordset/memory_stream.h"
#include "recordset/opened_recordset.h"
#include "recordset/table_builder.h"
#include "recordset/table_recordset.h"
#include "tests/ledger/faulty_ledger.h"
#include "tests/ledger/refusal_of.h"
#include "tests/ledger/refused_locks.h"
#include "tests/ledger/test_ledgers.h"
#include "tests/support/child_process.h"

namespace glnamelist::ledger {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

// Builds the sample ledger plus test entries at path: an item class (id 9) whose codes and
// names hold quotes, %, *, backslashes, $1, SQL and a name of 100,000 characters; a unit
// group (id 9) without units; no helper code for account 1012.03. The ids of the listed
// tables are shuffled, so that no table's rows are stored in code order.
void BuildTestLedger(const std::string& path) {
  std::string shuffle;
  for (std::string table :
       {"accounts", "items", "submes", "units", "vch_explanations", "currencies", "settle_types"}) {
    shuffle +=
        "UPDATE " + table + " SET id = -id; UPDATE " + table + " SET id = -id * 7919 % 100003;";
  }
  shuffle +=
      "UPDATE accounts SET currency_id = currency_id * 7919 % 100003, unit_id = unit_id * 7919 % "
      "100003; UPDATE rates SET currency_id = currency_id * 7919 % 100003;";
  BuildLedger(EmbeddedSchema(),
              {ReadTextFile(GLNAMELIST_SAMPLE_LEDGER_SQL), R"sql(
INSERT INTO item_classes (id, number, name) VALUES (9, '009', '测试''类');
INSERT INTO items (id, class_id, number, name) VALUES (901, 9, 'A''B', 'O''Brien & Co'),
  (902, 9, '50%', '百分之五十%'), (903, 9, '*', 'star*'), (905, 9, '[1]', '方括号[1]'),
  (904, 9, 'x''; DROP TABLE items; --', 'Robert''); DROP TABLE items;--'),
  (906, 9, 'C:\n\', '$1 $2::text \\. \.'),
  (907, 9, '$1', replace(hex(zeroblob(100000)), '00', '长'));
INSERT INTO unit_groups (id, number, name) VALUES (9, '99', '空组');
)sql",
               shuffle},
              path);
  Database(path, Database::Mode::kCreate)
      .ExecScript("UPDATE accounts SET helper_code = NULL WHERE number = '1012.03'");
}

// The message of the error that opening location raises.
std::string OpenError(const std::string& location) {
  Refusal e = RefusalOf([&] { LedgerService service(location); });
  EXPECT_EQ(e.number, errc::kDataService);
  return e.what;
}

enum class Backend { kFile, kServer };

// A place for a new ledger: a file name in dir, or a new empty database on the server.
struct NewLedger {
  NewLedger(Backend backend, const TempDir& dir, const std::string& file_name)
      : dir(dir),
        database(backend == Backend::kServer ? TestServer::NewDatabase() : ""),
        location(database.empty() ? dir.File(file_name) : TestServer::Location(database)),
        name(database.empty() ? location : TestServer::Name(database)) {}
  // Puts the test ledger there; a server gets a copy of a file.
  void BuildTestLedger() const {
    if (database.empty()) return ledger::BuildTestLedger(location);
    ledger::BuildTestLedger(dir.File(database));
    CopyLedger(dir.File(database), location, false, false);
  }
  void Exec(const std::string& sql) const {
    if (database.empty()) return Database(location, Database::Mode::kCreate).ExecScript(sql);
    TestServer::Run(database, sql);
  }
  const TempDir& dir;
  std::string database;  // on the server
  std::string location;
  std::string name;  // as messages name it
};

// The rows of table in the file where `where` holds, in code order: the columns of a row
// joined by '|'.
Lines Scan(const std::string& path, const std::string& table, const Lines& columns,
           const std::string& where = "1") {
  std::string line = "''";
  for (const std::string& column : columns) line += "||coalesce(" + column + ", '<null>')||'|'";
  Database db(path, Database::Mode::kReadOnly);
  Statement scan(db, "SELECT " + line + " FROM " + table + " WHERE " + where + " ORDER BY number");
  Lines lines;
  while (scan.Step()) lines.emplace_back(scan.Text(0));
  return lines;
}

// The rows of rs as Scan writes them. Integer fields (ids and flags) must hold integers,
// the others texts or nulls; a value of another type shows as "<wrong type>".
Lines Rows(const RecordsetPtr& rs, const Lines& fields) {
  Lines lines;
  if (!rs || rs->RecordCount() == 0) return lines;
  for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
    std::string& line = lines.emplace_back();
    for (const std::string& field : fields) {
      Variant v = rs->Fields(field);
      bool integer = v.type() == Variant::Type::kInt32 || v.type() == Variant::Type::kInt64;
      bool integer_field = field.ends_with("ID") || field == "FDetail" || field.starts_with("FIs");
      bool fits = v.IsNull() || (integer_field ? integer : v.IsText());
      line += (!fits ? "<wrong type>" : v.IsNull() ? "<null>" : v.ToText()) + "|";
    }
  }
  return lines;
}

// The name of account 1001 as the service tells it, in every way it can.
std::string NamesOf1001(LedgerService& service) {
  std::string number = "1001";
  AccountEntryPtr account = service.GetAccount(number);
  RecordsetPtr listed = service.AccountSet()->Recordset();
  listed->Filter("FNumber = '1001'");
  auto entry = std::static_pointer_cast<LedgerAccount>(account);
  return entry->Name() + "|" + listed->Fields("FName").ToText() + "|" +
         service.GetAccountFullName(entry->Id());
}

// One test ledger for the suite, in a file and (copied with the ledger tool's copy) on the
// test server, and a fresh service over the one of the test's backend.
class LedgerServiceTest : public ::testing::TestWithParam<Backend> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Snapshots of server ledgers go to a cache folder of the test's own.
    setenv("XDG_CACHE_HOME", dir_->File("cache").c_str(), 1);
    BuildTestLedger(path_ = dir_->File("test.ledger"));
  }
  static void TearDownTestSuite() {
    server_.reset();
    delete dir_;
  }
  void SetUp() override {
    if (GetParam() == Backend::kServer && !TestServer::Available()) {
      GTEST_SKIP() << "no test server: run the test under tests/ledger/pg_cluster.sh";
    }
    if (GetParam() == Backend::kServer && !server_) {
      server_ = std::make_unique<NewLedger>(Backend::kServer, *dir_, "");
      CopyLedger(path_, server_->location, false, false);
      // Flags as narrow integers, as a ledger made by hand may hold them.
      TestServer::Run(server_->database, "ALTER TABLE accounts ALTER COLUMN is_cash TYPE smallint");
    }
    service_ =
        std::make_shared<LedgerService>(GetParam() == Backend::kServer ? server_->location : path_);
  }

  // The test ledger of the test's backend.
  std::string Location() const {
    return GetParam() == Backend::kServer ? server_->location : path_;
  }

  static inline TempDir* dir_ = nullptr;
  static inline std::string path_;
  static inline std::unique_ptr<NewLedger> server_;
  std::shared_ptr<LedgerService> service_;
};

const Lines kTree = {"FItemID", "FNumber", "FName", "FDetail"};
// The account set's fields and the columns they are read from.
const Lines kAccountFields = {"FAccountID",  "FNumber", "FName",  "FDetail",
                              "FHelperCode", "FIsBank", "FIsCash"};
const Lines kAccountColumns = {"id",          "number",  "name",   "detail",
                               "helper_code", "is_bank", "is_cash"};
const Lines kIdTree = {"id", "number", "name", "detail"};

TEST_P(LedgerServiceTest, EveryRecordSetListsWhatAPlainScanFinds) {
  // Read in the background first, as a form has them read; what is asked for meanwhile is
  // waited for.
  service_->Preload({nlSettleType, nlAccount, nlItemClass, nlCurrency, nlUnitGroup, nlVchExp});
  const Lines accounts = Scan(path_, "accounts", kAccountColumns);
  RecordsetPtr rs = service_->AccountSet()->Recordset();
  EXPECT_EQ(Rows(rs, kAccountFields), accounts);
  EXPECT_THAT(accounts, Contains(EndsWith("|1001|库存现金|1|KCXJ|0|1|")));
  EXPECT_THAT(accounts, Contains(EndsWith("|1002.04|中国银行|1|ZGYH|1|0|")));
  EXPECT_THAT(accounts, Contains(EndsWith("|1012.03|信用卡存款|1|<null>|0|0|")));
  rs->Filter("FDetail = 0");  // handed-out record sets are independent of each other
  EXPECT_EQ(service_->AccountSet()->Recordset()->RecordCount(), std::ssize(accounts));

  for (auto [set, table] : {std::pair{service_->CurrencySet(), "currencies"},
                            {service_->ItemClassSet(), "item_classes"},
                            {service_->UnitGroupSet(), "unit_groups"},
                            {service_->SettTypeSet(), "settle_types"}}) {
    EXPECT_EQ(Rows(set->Recordset(), {"FItemID", "FNumber", "FName"}),
              Scan(path_, table, {"id", "number", "name"}));
  }
  EXPECT_EQ(Rows(service_->VchExpSet(), {"FItemID", "FNumber", "FExplanation"}),
            Scan(path_, "vch_explanations", {"id", "number", "explanation"}));
  // Item classes and unit groups 0 to 9: some missing, some empty (class 0, unit group 9).
  // The items of each class were loaded in the background once the classes were read.
  service_->WaitForBackgroundWork();
  for (long id = 0; id <= 9; ++id) {
    const std::string in_class = "class_id = " + std::to_string(id);
    EXPECT_EQ(Rows(service_->ItemRecords(id, "", ""), kTree),
              Scan(path_, "items", kIdTree, in_class));
    EXPECT_EQ(Rows(service_->ItemRecords(id, " FDetail=1 ", ""), kTree),
              Scan(path_, "items", kIdTree, in_class + " AND detail = 1"));
    RecordSourcePtr submes = service_->SubMesSet(id);
    const Lines scan = Scan(path_, "submes", kIdTree, in_class);
    EXPECT_EQ(Rows(submes ? submes->Recordset() : nullptr, kTree), scan);
    EXPECT_EQ(!submes, scan.empty()) << "a class without SubMes entries has no set";

    UnitSetPtr units = service_->UnitSet(id);
    Lines listed;
    for (long i = 1; units && i <= units->Count(); ++i) {
      listed.push_back(units->Item(i)->Number() + "|" + units->Item(i)->Name() + "|");
    }
    EXPECT_EQ(listed, Scan(path_, "units", {"number", "name"}, "group_id = " + std::to_string(id)));
    EXPECT_EQ(!units, Scan(path_, "unit_groups", {"id"}, "id = " + std::to_string(id)).empty())
        << "only a group that is not there has no unit set";
  }
  long weight = 1;
  UnitSetPtr units = service_->UnitSet(weight);
  for (long outside : {0L, units->Count() + 1, -1L}) {
    EXPECT_EQ(RefusalOf([&] { units->Item(outside); }).number, errc::kInvalidProcedureCall)
        << "index " << outside;
  }
  EXPECT_EQ(units->Item(units->Count())->Name(), "吨");
}

template <class Entry>
std::string Described(const std::shared_ptr<Entry>& entry) {
  if (!entry) return "none";
  auto e = std::static_pointer_cast<LedgerEntry<Entry>>(entry);
  return std::to_string(e->Id()) + "|" + e->Number() + "|" + e->Name() + "|" +
         std::to_string(e->Detail()) + "|";
}

// Every listed entry is found by its code, in its own class only; a code near it (with
// blanks or wildcards, or cut short) only when that code is listed too. An account's full
// name joins the names of its parents.
TEST_P(LedgerServiceTest, EveryListedEntryIsLookedUpByItsExactCode) {
  std::map<long, std::map<std::string, std::string>> listed;  // class (-1: accounts), code
  std::set<std::string> codes = {"", "'"};
  auto list = [&](long scope, const RecordsetPtr& rs, const char* id) {
    for (const std::string& row : Rows(rs, {"FNumber", id, "FNumber", "FName", "FDetail"})) {
      const std::string c = row.substr(0, row.find('|'));
      listed[scope][c] = row.substr(c.size() + 1);
      codes.insert({c, c + " ", " " + c, c + "%", c.substr(0, c.size() - 1) + "_",
                    c.substr(0, c.size() - 1)});
    }
  };
  list(-1, service_->AccountSet()->Recordset(), "FAccountID");
  for (long c : {1L, 3L, 9L}) list(c, service_->ItemRecords(c, "", ""), "FItemID");
  long customers = 1;
  list(101, service_->SubMesSet(customers)->Recordset(), "FItemID");
  auto expected = [&](long scope, const std::string& code) {
    return listed[scope].count(code) ? listed[scope][code] : "none";
  };
  for (std::string code : codes) {
    EXPECT_EQ(Described(service_->GetAccount(code)), expected(-1, code)) << code;
    for (long c : {1L, 3L, 9L}) {
      EXPECT_EQ(Described(service_->GetItem(c, {}, code)), expected(c, code)) << c << code;
      EXPECT_EQ(Described(service_->GetSubMes(c, {}, code)), expected(100 + c, code)) << code;
    }
  }
  EXPECT_EQ(listed[9].size(), 7u);
  EXPECT_THAT(listed[101]["01.02"], EndsWith("|01.02|大客户|1|"));

  EXPECT_THROW(service_->GetAccountFullName(999999), Error);  // and the next ones work
  std::map<std::string, std::string> full_names;              // parents come first in code order
  RecordsetPtr rs = service_->AccountSet()->Recordset();
  for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
    std::string number = rs->Fields("FNumber").ToText(), name = rs->Fields("FName").ToText();
    size_t dot = number.rfind('.');
    full_names[number] =
        dot == std::string::npos ? name : full_names[number.substr(0, dot)] + "_" + name;
    EXPECT_EQ(service_->GetAccountFullName(rs->Fields("FAccountID").ToLong()), full_names[number]);
  }
  EXPECT_EQ(full_names["2221.01.01"], "应交税费_应交增值税_进项税额");
  if (GetParam() == Backend::kServer) {  // the hostile codes ran no SQL; the keys are made
    const char* tables =
        "SELECT count(*) || ' ' || (SELECT count(*) FROM pg_indexes WHERE schemaname = 'public') "
        "FROM pg_tables WHERE schemaname = 'public'";
    EXPECT_EQ(TestServer::Run(server_->database, tables), "18 35");
    EXPECT_EQ(TestServer::Run("postgres", tables), "0 0");
  }
}

TEST_P(LedgerServiceTest, RegistrySharesOneServiceAndRetriesAfterAFailure) {
  platform::ClassRegistry registry;
  const NewLedger later(GetParam(), *dir_, "later.ledger");
  RegisterLedger(registry, later.location);
  EXPECT_THAT(RefusalOf([&] { registry.Create(progid::kGLData); }).what, HasSubstr(later.name))
      << "no ledger there yet";
  later.BuildTestLedger();
  ObjectPtr first = registry.Create(progid::kGLData);
  ASSERT_TRUE(std::dynamic_pointer_cast<GLData>(first));
  EXPECT_EQ(registry.Create(progid::kGLData), first);
  EXPECT_TRUE(std::dynamic_pointer_cast<ItemSet>(registry.Create(progid::kItemSet)));
  EXPECT_NE(registry.Create(progid::kItemSet), registry.Create(progid::kItemSet));
}

KeyedCollectionPtr Parameters(std::vector<std::pair<const char*, Variant>> values) {
  auto parameters = std::make_shared<platform::MapKeyedCollection>();
  for (const auto& [key, value] : values) parameters->Add(key, value);
  return parameters;
}

// The item set, set up the way the item lists do: class, options, filter and parameters,
// then Sort and Refresh.
TEST_P(LedgerServiceTest, TheItemSetListsOnceRefreshedAndARefusedSettingKeepsTheEarlierOne) {
  const Lines details = Scan(path_, "items", {"number"}, "class_id = 3 AND detail = 1");
  auto set = std::make_shared<LedgerItemSet>(service_);
  set->ItemClassID(3);
  set->ListOptions(0);
  set->Filter(" FDetail=1 ");
  set->Parameters(Parameters({{"GetDataType", Variant(short{0})},
                              {"GetItemID", Variant(short{1})},
                              {"SelectExt", Variant("1; DROP TABLE items")}}));  // never SQL
  EXPECT_THROW(set->Recordset(), Error) << "before Refresh";
  set->Sort("FNumber");
  EXPECT_THROW(set->Recordset(), Error) << "sorted, not refreshed";
  set->Refresh();
  EXPECT_EQ(Rows(set->Recordset(), {"FNumber"}), details);

  EXPECT_EQ(RefusalOf([&] { set->Filter("FNumber LIKE '*0*1'"); }).number, errc::kWrongArguments);
  EXPECT_THROW(set->Sort("NoSuchField"), Error);
  set->Parameters(nullptr);
  for (auto [key, value] : {std::pair{"GetDataType", Variant("zero")},
                            {"GetItemID", Variant("1")},
                            {"SelectExt", Variant(3L)}}) {
    KeyedCollectionPtr wrong = Parameters({{key, value}});
    EXPECT_EQ(RefusalOf([&] { set->Parameters(wrong); }).number, errc::kInvalidProcedureCall)
        << key;
  }
  set->Refresh();
  EXPECT_EQ(Rows(set->Recordset(), {"FNumber"}), details) << "the earlier settings kept";
  set->Sort("FNumber DESC");  // once refreshed, a setting reshapes the list at once
  EXPECT_EQ(Rows(set->Recordset(), {"FNumber"}), Lines(details.rbegin(), details.rend()));

  set->ItemClassID(5);
  set->Filter("FDetail = 1 AND FName LIKE '*钢*'");
  EXPECT_THAT(Rows(set->Recordset(), {"FNumber"}),
              ElementsAre("01.01.003|", "01.01.002|", "01.01.001|"));
  RecordsetPtr clone = set->Recordset()->Clone();
  clone->Filter("");  // the component's own filters work on a clone of the shaped list
  EXPECT_EQ(clone->RecordCount(), 3);
  set->Filter("");
  set->Sort("");
  EXPECT_EQ(Rows(set->Recordset(), {"FNumber"}), Scan(path_, "items", {"number"}, "class_id = 5"));
  for (long no_items : {0L, 77L}) {
    set->ItemClassID(no_items);
    set->Refresh();
    EXPECT_EQ(set->Recordset()->RecordCount(), 0) << no_items;
  }
}

// A set whose background read failed (the connection lost, the file locked, a load cut off
// half-way): the error reaches the request, the next one reads again, and no row of the
// failed read is kept.
TEST_P(LedgerServiceTest, APreloadThatFailsReportsToTheRequestAndTheNextOneReadsAgain) {
  const Lines currencies = Scan(path_, "currencies", {"id", "number", "name"});
  for (FaultPlan::Mode mode : {FaultPlan::Mode::kFail, FaultPlan::Mode::kCut}) {
    auto plan = std::make_shared<FaultPlan>();
    plan->mode = mode;
    plan->fault = GetParam() == Backend::kServer ? Fault::kLost : Fault::kLocked;
    LedgerService service(OpenFaultyLedger(Location(), plan));
    plan->fail_at = plan->calls + 1;  // the preload's read
    service.Preload({nlCurrency});
    service.WaitForBackgroundWork();
    EXPECT_TRUE(service.Ready(nlCurrency));
    Refusal e = RefusalOf([&] { service.CurrencySet(); });
    EXPECT_EQ(e.fault, plan->fault);
    EXPECT_THAT(e.what, HasSubstr("currencies"));
    EXPECT_EQ(Rows(service.CurrencySet()->Recordset(), {"FItemID", "FNumber", "FName"}),
              currencies);
    EXPECT_EQ(plan->injected, 1);
  }
}

// What a form lists of every set of a service and of the items of every class.
Lines Listed(LedgerService& service) {
  Lines lines = Rows(service.AccountSet()->Recordset(), {"FAccountID", "FNumber", "FName"});
  auto add = [&](const RecordsetPtr& rs, const Lines& fields) {
    for (const std::string& line : Rows(rs, fields)) lines.push_back(line);
  };
  for (const RecordSourcePtr& set : {service.CurrencySet(), service.ItemClassSet(),
                                     service.UnitGroupSet(), service.SettTypeSet()}) {
    add(set->Recordset(), {"FItemID", "FNumber", "FName"});
  }
  add(service.VchExpSet(), {"FItemID", "FExplanation"});
  for (long id = 0; id <= 9; ++id) add(service.ItemRecords(id, "", ""), {"FItemID", "FName"});
  return lines;
}

// A snapshot is written once a form has read the ledger, used by the next one with the
// changes made since applied on top, and ignored (the form working from the ledger, and
// writing it again) when it is damaged anywhere, cut short, made from another ledger, or
// from a later state of this one.
TEST_P(LedgerServiceTest, ASnapshotIsUsedOnlyWhileItIsWholeAndOfThisLedger) {
  NewLedger place(GetParam(), *dir_, "snapshot.ledger");
  NewLedger other(GetParam(), *dir_, "other.ledger");
  place.BuildTestLedger();
  other.BuildTestLedger();
  other.Exec("UPDATE accounts SET name = 'other' WHERE number = '1001'");
  auto snapshot_of = [](const NewLedger& ledger) {
    return SnapshotPlaces(ledger.location).front();
  };
  auto read_with = [&](const NewLedger& ledger, bool from_snapshot) {
    LedgerService service(ledger.location);
    Lines lines = Listed(service);
    EXPECT_EQ(service.FromSnapshot(), from_snapshot);
    service.Preload({nlAccount});
    service.WaitForBackgroundWork();  // writes the snapshot when none was used whole
    return lines;
  };
  // What writers killed while writing left behind, and a file of a writer still running.
  const std::string left = snapshot_of(place) + ".tmp4194304.0";
  const std::string running = snapshot_of(place) + ".tmp" + std::to_string(getpid()) + ".99";
  std::filesystem::create_directories(std::filesystem::path(left).parent_path());
  std::ofstream(left) << "cut short";
  std::ofstream(running) << "being written";
  const Lines fresh = read_with(place, false);
  ASSERT_FALSE(fresh.empty());
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::remove(running));
  EXPECT_EQ(read_with(place, true), fresh);
  read_with(other, false);
  const std::string path = snapshot_of(place);
  std::string whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ifstream foreign_in(snapshot_of(other), std::ios::binary);
  const std::string foreign(std::istreambuf_iterator<char>(foreign_in), {});
  // Cut short, another ledger's, one of another format (its mark changed).
  std::vector<std::string> bad = {whole.substr(0, whole.size() / 2), whole.substr(0, 40), foreign,
                                  static_cast<char>(whole[0] ^ 1) + whole.substr(1)};
  // Damage anywhere: runs of bytes longer than any gap the checksums leave between sets.
  for (size_t eighth = 1; eighth < 8; ++eighth) {
    std::string damaged = whole;
    for (size_t i = 0; i < 128; ++i) damaged[whole.size() * eighth / 8 - 64 + i] ^= 0x20;
    bad.push_back(damaged);
  }
  for (const std::string& snapshot : bad) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << snapshot;
    EXPECT_EQ(read_with(place, false), fresh);
    EXPECT_EQ(read_with(place, true), fresh) << "written again";
  }
  // Changes made after the snapshot are applied on top of it.
  auto from_ledger = [](const NewLedger& ledger) {  // no snapshot used or written
    LedgerService service(OpenLedger(ledger.location));
    return Listed(service);
  };
  place.Exec("UPDATE accounts SET name = 'changed' WHERE number = '1001'");
  place.Exec(
      "UPDATE items SET name = 'changed item' "
      "WHERE id = (SELECT min(id) FROM items WHERE class_id BETWEEN 0 AND 9)");
  place.Exec(
      "INSERT INTO vch_explanations (id, number, explanation) VALUES (9000000, '900', 'new')");
  const Lines changed = from_ledger(place);
  EXPECT_THAT(changed, AllOf(Contains(HasSubstr("|changed|")),
                             Contains(HasSubstr("|changed item|")), Contains("9000000|new|")));
  EXPECT_EQ(read_with(place, true), changed);
  place.Exec(  // a voucher saved leaves the master data, and the snapshot, as they were
      "INSERT INTO vouchers (id, date, period, word, number) "
      "VALUES (1, '2026-11-03', '2026-11', '记', 1)");
  EXPECT_EQ(read_with(place, true), changed);
  // Changes too many to apply at every start have the snapshot written again (its sets
  // versions of their own, each of a few changes).
  for (const char* table :
       {"vch_explanations (id, number, explanation)", "currencies (id, number, name)"}) {
    place.Exec(std::string("INSERT INTO ") + table +
               " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
               "SELECT 9000000 + i, 'x' || i, 'many' FROM n");
  }
  const Lines many = from_ledger(place);
  EXPECT_EQ(read_with(place, true), many);
  EXPECT_EQ(Snapshot::Open({path})->made_from().version,
            std::to_string(LastChange(*OpenLedger(place.location))));
  EXPECT_EQ(read_with(place, true), many);
  // A ledger put back from an older copy is behind its snapshot.
  place.Exec("DELETE FROM master_changes WHERE seq > (SELECT max(seq) - 10 FROM master_changes)");
  EXPECT_EQ(read_with(place, false), many);

  // A service stopped while it reads or writes leaves no file of its own behind.
  std::filesystem::remove(snapshot_of(place));
  {
    LedgerService service(place.location);
    service.Preload({nlAccount, nlItemClass});
    EXPECT_TRUE(service.Stop(std::chrono::seconds(30)));
  }
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(left).parent_path())) {
    EXPECT_FALSE(entry.path().string().starts_with(path + ".tmp")) << entry.path();
  }
}

// Ledgers whose schema an edit changed, as ledgers of another make would be.
TEST_P(LedgerServiceTest, AWrongSchemaIsRefusedWithTheCause) {
  const bool server = GetParam() == Backend::kServer;
  // A view that never ends, standing in for the accounts.
  const std::string endless =
      "ALTER TABLE accounts RENAME TO old_accounts; CREATE VIEW accounts AS WITH RECURSIVE "
      "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS id, 'x' AS number, 'x' AS "
      "name, i AS parent_id, 1 AS level, 1 AS detail, 'X' AS helper_code, 0 AS is_bank, 0 AS "
      "is_cash FROM n";
  std::vector<std::tuple<std::string, std::string, Fault>> cases = {
      {"DROP TABLE meta", "no meta table (not a ledger)", Fault::kNotALedger},
      {"UPDATE meta SET value = '7' WHERE key = 'schema_version'",
       "version 7, newer than this program's 6 (made by a newer program)", Fault::kWrongVersion},
      {"DELETE FROM meta", "no schema version", Fault::kWrongSchema},
      {"DROP TABLE units", "no table units", Fault::kWrongSchema},
      {"DROP INDEX IF EXISTS accounts_marked; ALTER TABLE accounts DROP COLUMN is_cash",
       "table accounts has no column is_cash", Fault::kWrongSchema},
      {"UPDATE meta SET value = '1x' WHERE key = 'schema_version'",
       "schema version '1x' is not a number", Fault::kWrongSchema},
      {"UPDATE meta SET value = 'x' WHERE key = 'schema_version'",
       "schema version 'x' is not a number", Fault::kWrongSchema},
      {endless, "accounts is a view, not a table", Fault::kWrongSchema},
      {"ALTER TABLE meta RENAME TO old_meta; CREATE VIEW meta AS SELECT * FROM old_meta",
       "meta is a view, not a table", Fault::kWrongSchema}};
  if (server) {
    cases.emplace_back(
        "DROP TABLE master_changes; CREATE VIEW master_changes AS WITH RECURSIVE n(i) AS "
        "(SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS seq, 'accounts' AS tbl, i AS "
        "row_id, i AS parent_id FROM n",
        "master_changes is a view, not a table", Fault::kWrongSchema);
    cases.emplace_back("ALTER TABLE vch_explanations ALTER COLUMN id TYPE text",
                       "column vch_explanations.id is text, not integer", Fault::kWrongSchema);
    cases.emplace_back("ALTER TABLE units ALTER COLUMN name TYPE bigint USING 0",
                       "column units.name is bigint, not text", Fault::kWrongSchema);
    cases.emplace_back(
        "ALTER TABLE units RENAME TO old_units; CREATE MATERIALIZED VIEW units AS SELECT * "
        "FROM old_units",
        "units is a materialized view, not a table", Fault::kWrongSchema);
  } else {
    cases.emplace_back(
        "ALTER TABLE currencies RENAME TO old; CREATE TABLE currencies (id TEXT, number TEXT, "
        "name TEXT)",
        "column currencies.id is TEXT, not integer", Fault::kWrongSchema);
    cases.emplace_back(
        "ALTER TABLE units RENAME TO old; CREATE TABLE units (id INTEGER, group_id INTEGER, "
        "number TEXT, name BLOB)",
        "column units.name is BLOB, not text", Fault::kWrongSchema);
    cases.emplace_back(
        "ALTER TABLE settle_types RENAME TO old; CREATE VIRTUAL TABLE settle_types USING "
        "fts4(id, number, name)",
        "settle_types is a virtual table, not a table", Fault::kWrongSchema);
  }
  int n = 0;
  for (const auto& [edit, cause, fault] : cases) {
    NewLedger place(GetParam(), *dir_, "schema" + std::to_string(++n) + ".ledger");
    place.BuildTestLedger();
    place.Exec(edit);
    Refusal e = RefusalOf([&] { LedgerService service(place.location); });
    EXPECT_EQ(e.what, "Cannot open ledger " + place.name + ": wrong schema: " + cause);
    EXPECT_EQ(e.fault, fault) << cause;
  }
}

// Runs sql with the database's own shell in a process of its own (sqlite3 on a file, psql on
// a server), as any program changing the ledger would (a file's writer waits for the lock of
// a form reading it); true when it ran to its end.
bool ShellRuns(const NewLedger& place, const std::string& sql) {
  const std::string script = place.dir.File("script.sql");
  std::ofstream(script) << sql << "\n";
  const std::string command =
      place.database.empty()
          ? "sqlite3 -bail -cmd '.timeout 10000' '" + place.location + "' <'" + script + "'"
          : "psql -X -q -v ON_ERROR_STOP=1 -d '" + place.location + "' -f '" + script + "'";
  return std::system((command + " >/dev/null").c_str()) == 0;
}

// The names of set's rows whose code starts with prefix, "code name" each, in code order.
Lines NamesUnder(const RecordsetPtr& set, const std::string& prefix) {
  Lines names;
  for (const std::string& row : Rows(set, {"FNumber", "FName"})) {
    if (row.starts_with(prefix)) names.push_back(row);
  }
  return names;
}

// What the service tells of new data, taken until `done` holds of the sets it hands out
// then (or, as a failure, a minute has passed): the list kinds told of.
template <class Done>
std::set<long> TakeChangesUntil(LedgerService& service, Done done) {
  std::set<long> told;
  for (int waits = 0; waits < 60000 && !done(); ++waits) {
    if (!service.ChangesWaiting()) {
      usleep(1000);
      continue;
    }
    for (long kind : service.TakeChanges()) told.insert(kind);
  }
  EXPECT_TRUE(done()) << "not told within a minute";
  return told;
}

// Another program adds, renames and deletes an account, an item and a currency with plain
// SQL while the service runs: the service is told of the commit, reads the rows changed and
// hands out new versions of the sets they are in; whoever holds an old one reads it as it
// was. A transaction rolled back changes nothing.
TEST_P(LedgerServiceTest, ChangesAnotherProgramCommitsReachTheSetsAndARollbackNothing) {
  NewLedger place(GetParam(), *dir_, "live.ledger");
  place.BuildTestLedger();
  LedgerService service(place.location);
  service.Preload({nlAccount, nlCurrency, nlItemClass});
  RecordsetPtr accounts_before = service.AccountSet()->Recordset();
  RecordsetPtr currencies_before = service.CurrencySet()->Recordset();
  RecordsetPtr items_before = service.ItemRecords(1, "", "");
  long weights = 1;
  UnitSetPtr units_before = service.UnitSet(weights);
  service.WaitForBackgroundWork();
  ASSERT_TRUE(ShellRuns(place, R"sql(
INSERT INTO accounts (id, number, name, parent_id, level, detail)
  SELECT 900001, '1002.09', '民生银行', id, 2, 1 FROM accounts WHERE number = '1002';
UPDATE accounts SET name = '库存现金（总部）' WHERE number = '1001';
DELETE FROM accounts WHERE number = '1002.05';
INSERT INTO items (id, class_id, number, name, parent_id, level, detail)
  SELECT 900002, 1, '01.01.009', '北京新客户', id, 3, 1 FROM items
  WHERE class_id = 1 AND number = '01.01';
UPDATE items SET name = '北京华信科技（集团）' WHERE class_id = 1 AND number = '01.01.001';
DELETE FROM items WHERE class_id = 1 AND number = '01.01.002';
INSERT INTO currencies (id, number, name) VALUES (900003, 'CHF', '瑞士法郎');
UPDATE currencies SET name = '美国美元' WHERE number = 'USD';
DELETE FROM currencies WHERE number = 'JPY';
UPDATE units SET name = '公斤' WHERE group_id = 1 AND number = '01';
)sql"));
  const Lines banks = {"1002.01|工商银行|", "1002.02|建设银行|", "1002.03|农业银行|",
                       "1002.04|中国银行|", "1002.09|民生银行|"};
  auto told = TakeChangesUntil(service, [&] {
    return service.UnitSet(weights)->Item(1)->Name() == "公斤" &&
           NamesUnder(service.AccountSet()->Recordset(), "1002.") == banks &&
           NamesUnder(service.CurrencySet()->Recordset(), "") ==
               Lines{"CHF|瑞士法郎|", "EUR|欧元|",   "GBP|英镑|",
                     "HKD|港币|",     "RMB|人民币|", "USD|美国美元|"} &&
           NamesUnder(service.ItemRecords(1, "", ""), "01.01.") ==
               Lines{"01.01.001|北京华信科技（集团）|", "01.01.003|北京中关村电子市场|",
                     "01.01.009|北京新客户|"};
  });
  EXPECT_EQ(told, (std::set<long>{nlAccount, nlCurrency, nlItem, nlUnit}));
  EXPECT_EQ(units_before->Item(1)->Name(), "千克");
  EXPECT_EQ(NamesOf1001(service), "库存现金（总部）|库存现金（总部）|库存现金（总部）");
  EXPECT_EQ(service.ItemRecords(1, "FName Like '*北京*'", "FNumber")->RecordCount(), 4)
      << "a filtered and sorted shape of the new items";
  EXPECT_EQ(NamesUnder(accounts_before, "1002.0").size(), 5u) << "1002.05 there, 1002.09 not";
  EXPECT_EQ(NamesUnder(currencies_before, "JPY"), Lines{"JPY|日元|"});
  EXPECT_EQ(NamesUnder(items_before, "01.01.002"), Lines{"01.01.002|北京燕山石化贸易公司|"});

  ASSERT_TRUE(ShellRuns(place, R"sql(
BEGIN;
UPDATE currencies SET name = '撤销了' WHERE number = 'RMB';
DELETE FROM accounts WHERE number = '1002.01';
ROLLBACK;
UPDATE currencies SET name = '欧元（已改）' WHERE number = 'EUR';
)sql"));
  TakeChangesUntil(service, [&] {
    return NamesUnder(service.CurrencySet()->Recordset(), "EUR") == Lines{"EUR|欧元（已改）|"};
  });
  EXPECT_EQ(NamesUnder(service.CurrencySet()->Recordset(), "RMB"), Lines{"RMB|人民币|"});
  EXPECT_EQ(NamesUnder(service.AccountSet()->Recordset(), "1002."), banks);
}

// Many changes at once: a version that gathers more than a few thousand rows of its own is
// copied into a table of its own in the background, and a set most of whose rows changed is
// read again; either way it lists what the ledger holds.
TEST_P(LedgerServiceTest, ManyChangesMakeATableOfItsOwnAndMostAreReadAgain) {
  NewLedger place(GetParam(), *dir_, "many.ledger");
  GenerateLedger({.accounts = 20000, .items = 10, .submes_per_class = 0, .progress = false},
                 place.location);
  if (GetParam() == Backend::kFile) {
    // Stored out of code order, a set of many rows is read in batches and put in that order;
    // one whose reading is cut short half-way is the read's error.
    place.Exec("UPDATE accounts SET id = -id; UPDATE accounts SET id = -id * 7919 % 100003");
    auto plan = std::make_shared<FaultPlan>();
    std::unique_ptr<LedgerDb> db = OpenFaultyLedger(place.location, plan);
    EXPECT_EQ(Rows(ReadWhole(*db, SetKey{SetKind::kAccounts}), kAccountFields),
              Scan(place.location, "accounts", kAccountColumns));
    plan->mode = FaultPlan::Mode::kCut;
    plan->fail_at = plan->calls + 1;
    EXPECT_EQ(RefusalOf([&] { ReadWhole(*db, SetKey{SetKind::kAccounts}); }).fault, Fault::kLost);
  }
  LedgerService service(place.location);
  ASSERT_EQ(service.AccountSet()->Recordset()->RecordCount(), 20000);
  for (auto [rows, name] : {std::pair{4500, "甲"}, {16000, "乙"}}) {
    place.Exec("UPDATE accounts SET name = '" + std::string(name) +
               "' || id WHERE id IN (SELECT id FROM accounts ORDER BY number LIMIT " +
               std::to_string(rows) + ")");
    service.CatchUp();  // and the copy made after
    EXPECT_EQ(service.TakeChanges(), std::vector<long>{nlAccount});
    RecordsetPtr accounts = service.AccountSet()->Recordset();
    EXPECT_EQ(recordset::AddedRows(*accounts), 0u) << rows << " rows changed";
    accounts->Filter(std::string("FName Like '") + name + "*'");
    EXPECT_EQ(accounts->RecordCount(), rows);
    accounts->Filter("");
    EXPECT_EQ(accounts->RecordCount(), 20000);
  }
}

// A ledger of version 1 is refused with the command that upgrades it. The upgrade is one
// transaction: one that fails half-way leaves version 1 as it was; the next brings it to the
// current version, after which there is nothing to do; a newer ledger or none is refused.
TEST_P(LedgerServiceTest, AnOlderLedgerIsUpgradedInOneStepAndANewerOneIsRefused) {
  NewLedger place(GetParam(), *dir_, "old.ledger");
  place.BuildTestLedger();
  place.Exec(
      "DROP TABLE voucher_voids; DROP TABLE deleted_vouchers; DROP TABLE template_lines; "
      "DROP TABLE voucher_templates; DROP TABLE rates; ALTER TABLE accounts DROP COLUMN "
      "item_class_id; ALTER TABLE accounts DROP COLUMN currency_id; ALTER TABLE accounts DROP "
      "COLUMN quantity; ALTER TABLE accounts DROP COLUMN unit_id; DROP TABLE voucher_lines; "
      "DROP TABLE vouchers; "
      "DROP TABLE master_changes; UPDATE meta SET value = '1' WHERE key = 'schema_version'");
  Refusal old = RefusalOf([&] { LedgerService service(place.location); });
  EXPECT_EQ(old.fault, Fault::kWrongVersion);
  EXPECT_EQ(old.what, "Cannot open ledger " + place.name +
                          ": wrong schema: version 1, older than this program's 6; bring it up "
                          "to date with: glledger upgrade --ledger " +
                          place.name);
  place.Exec("CREATE TABLE voucher_lines (x text)");  // in the way of the step's second table
  EXPECT_THAT(RefusalOf([&] { UpgradeLedger(place.location); }).what,
              StartsWith("Ledger " + place.name + ": cannot write: "));
  EXPECT_TRUE(OpenUncheckedLedger(place.location)->ColumnsOf("vouchers").empty())
      << "the step's first table went with the failed transaction";
  place.Exec("DROP TABLE voucher_lines");
  // A form of the older program reading meanwhile: on a server it goes on; a file that the
  // upgrade gave a ledger id is one it cannot vouch for, and it says the file was replaced.
  std::unique_ptr<LedgerDb> reader = OpenUncheckedLedger(place.location);
  auto read = [&] { reader->Lookup("SELECT count(*) FROM accounts", {}, [](const ResultRow&) {}); };
  read();
  for (int to : {1, kSchemaVersion}) {
    UpgradeResult done = UpgradeLedger(place.location);
    EXPECT_EQ(done.from, to) << "from 1, then nothing to do";
    EXPECT_EQ(done.to, kSchemaVersion);
    EXPECT_EQ(done.journal, GetParam() == Backend::kServer ? "" : "wal");
  }
  if (GetParam() == Backend::kServer) {
    EXPECT_NO_THROW(read());
  } else {
    EXPECT_EQ(RefusalOf(read).fault, Fault::kChanged);
  }
  reader.reset();
  {
    LedgerService service(place.location);  // a server's reader would hold off the DROP below
    EXPECT_EQ(NamesOf1001(service), "库存现金|库存现金|库存现金");
  }
  EXPECT_THAT(OpenUncheckedLedger(place.location)->ColumnsOf("voucher_lines"), Contains("debit"));

  place.Exec("UPDATE meta SET value = '9' WHERE key = 'schema_version'");
  Refusal newer = RefusalOf([&] { UpgradeLedger(place.location); });
  EXPECT_EQ(newer.fault, Fault::kWrongVersion);
  EXPECT_THAT(newer.what, HasSubstr("its version 9 is newer than this program's 6; use a newer "
                                    "glledger"));
  place.Exec("UPDATE meta SET value = '0' WHERE key = 'schema_version'");
  EXPECT_THAT(RefusalOf([&] { UpgradeLedger(place.location); }).what,
              HasSubstr("its schema version '0' is not one this program knows"));
  EXPECT_THAT(RefusalOf([&] { LedgerService service(place.location); }).what,
              HasSubstr("wrong schema: version 0, older than this program's 6"));
  place.Exec("DROP TABLE meta");
  EXPECT_EQ(RefusalOf([&] { UpgradeLedger(place.location); }).fault, Fault::kNotALedger);
}

// The reads made together see one state of the ledger: a colleague's currency committed
// between two of them (on a file too, without waiting for the reads) is not seen by the
// second, and is seen by the next read after them.
TEST_P(LedgerServiceTest, ReadsMadeTogetherSeeOneStateOfTheLedger) {
  const NewLedger ledger(GetParam(), *dir_, "together.ledger");
  ledger.BuildTestLedger();
  std::unique_ptr<LedgerDb> db = OpenLedger(ledger.location);
  auto currencies = [&] {
    int64_t n = 0;
    db->Lookup("SELECT count(*) FROM currencies", {},
               [&](const ResultRow& row) { n = row.Int(0); });
    return n;
  };
  const std::string insert = "INSERT INTO currencies (id, number, name) VALUES (990, 'XTS', 'x')";
  int64_t first = 0, second = 0;
  db->Together([&] {
    first = currencies();
    if (GetParam() == Backend::kServer) {
      TestServer::Run(ledger.database, insert);
    } else {  // with no wait for a lock: a file's write-ahead log lets it through at once
      Database(ledger.location, Database::Mode::kWrite, std::chrono::milliseconds(0))
          .ExecScript(insert);
    }
    second = currencies();
  });
  EXPECT_EQ(second, first);
  EXPECT_EQ(currencies(), first + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerServiceTest,
                         ::testing::Values(Backend::kFile, Backend::kServer), [](const auto& info) {
                           return info.param == Backend::kFile ? "File" : "Server";
                         });

// The catalogue is in kind order; the names a written snapshot holds its sets under stay as
// they are (or every start would be cold); each list waits for the set it lists from.
TEST(SetCatalogueTest, KindsSnapshotNamesAndTheSetsListsWaitFor) {
  for (size_t i = 0; i < kSetKinds; ++i) EXPECT_EQ(SetCatalogue()[i].kind, SetKind(i));
  std::set<std::string> names;
  for (const SetKey& key : MasterSets()) names.insert(SnapshotName(key));
  EXPECT_EQ(names, (std::set<std::string>{"accounts.listed", "currencies", "explanations",
                                          "item_classes", "settle_types", "unit_groups"}));
  EXPECT_EQ(SnapshotName({SetKind::kItems, 12}), "items/12");
  EXPECT_EQ(SnapshotName({SetKind::kSubMes, 3}), "submes/3");
  for (const SetKey& key : MasterSets()) {
    EXPECT_TRUE(SetWaitedForBy(Describe(key).listed_by) == key) << Describe(key).table;
  }
  for (long kind : {nlItem, nlSubMes}) {
    EXPECT_TRUE(SetWaitedForBy(kind) == SetKey{SetKind::kItemClasses});
  }
  EXPECT_TRUE(SetWaitedForBy(nlUnit) == SetKey{SetKind::kUnitGroups});
  EXPECT_FALSE(SetWaitedForBy(nlAsset));
  // The sets F9 sorts by name are ranked by name ahead, and so in a snapshot; accounts and
  // items are sorted by code.
  std::set<std::string> ranked;
  for (const SetDescription& set : SetCatalogue()) {
    const SetKey key{set.kind, 1};
    if (!LookupColumnsOf(key).sorted.empty()) ranked.insert(SnapshotName(key));
  }
  EXPECT_EQ(ranked, (std::set<std::string>{"currencies", "explanations", "item_classes",
                                           "settle_types", "submes/1", "unit_groups"}));
}

// A set mapped from a written snapshot takes the place of the version it was written from,
// never of one read since.
TEST(SetVersionsTest, AVersionIsReplacedOnlyByWhatWasMadeOfIt) {
  BackgroundWorker worker;
  SetVersions versions(worker);
  const SetKey key{SetKind::kItems, 9};
  RecordsetPtr read = recordset::NewRecordset(), mapped = recordset::NewRecordset();
  versions.Register(key, read, 1);
  versions.Replace(key, recordset::NewRecordset(), mapped);
  EXPECT_EQ(versions.Latest(key, nullptr), read);
  versions.Replace(key, read, mapped);
  EXPECT_EQ(versions.Latest(key, nullptr), mapped);
}

TEST(LedgerFileTest, MissingEmptyDirectoryUnreadableForeignAndCorruptFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.ledger"));
  std::ofstream(dir.File("empty.ledger"));
  std::ofstream(dir.File("notes.ledger")) << std::string(8192, 'x');
  const std::string locked = dir.File("locked.ledger"), corrupt = dir.File("corrupt.ledger");
  BuildTestLedger(locked);
  chmod(locked.c_str(), 0);
  BuildTestLedger(corrupt);
  std::fstream file(corrupt, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(100);
  for (size_t i = 100; i < 4096; ++i) file.put(static_cast<char>(0xA5 ^ (i * 7)));
  file.close();
  for (auto [path, cause] :
       {std::pair{dir.File("nowhere.ledger"), "file not found"},
        {dir.File("empty.ledger"), "file is empty"},
        {dir.File("folder.ledger"), "is a directory"},
        {geteuid() ? locked : dir.File("nowhere.ledger"),  // the super-user reads any file
         geteuid() ? "file is not readable (permission denied)" : "file not found"},
        {dir.File("notes.ledger"), "not a ledger database"},
        {corrupt, "the database file is corrupt"}}) {
    EXPECT_THAT(OpenError(path), StartsWith("Cannot open ledger " + path + ": " + cause));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.ledger"))) << "opening creates no file";
}

// A ledger file as older programs made it: a rollback journal, no write-ahead log, so that a
// writer's lock holds off its readers.
void RollbackJournal(const std::string& path) {
  Database(path, Database::Mode::kWrite).ExecScript("PRAGMA journal_mode = DELETE");
}

// Another program holds a file without a write-ahead log locked: a read waits for the lock a
// bounded time, then says so; the next read once the lock is gone works.
TEST(LedgerFileTest, AReadWaitsForALockedFileABoundedTimeThenSaysItIsLocked) {
  TempDir dir;
  const std::string path = dir.File("locked.ledger");
  BuildTestLedger(path);
  RollbackJournal(path);
  RefusedLocks& refused = RefusedLocks::Watch();
  LedgerLimits limits;
  limits.lock_wait = std::chrono::milliseconds(300);
  LedgerService service(OpenLedger(path, limits));
  // Another service waits a minute, so that only a wait given up too soon fails.
  LedgerService waiting(OpenLedger(path, {.lock_wait = std::chrono::minutes(1)}));
  std::string number = "1002.01";
  ASSERT_TRUE(service.GetAccount(number));
  ASSERT_TRUE(waiting.GetAccount(number));
  Database writer(path, Database::Mode::kCreate);
  writer.ExecScript("BEGIN EXCLUSIVE");
  Refusal e = RefusalOf([&] { service.GetAccount(number); });
  EXPECT_EQ(e.fault, Fault::kLocked);
  EXPECT_THAT(e.what, AllOf(HasSubstr(path), HasSubstr("locked by another program")));
  // A lock given up while a read waits for it is waited for: it goes once the read has
  // been refused it.
  const std::thread::id reader = std::this_thread::get_id();
  const int before = refused.Of(reader);
  std::future<void> released = std::async(std::launch::async, [&] {
    refused.WaitFor(reader, before);
    writer.ExecScript("ROLLBACK");
  });
  EXPECT_TRUE(waiting.GetAccount(number));
  released.get();
  EXPECT_EQ(service.GetAccountFullName(
                std::static_pointer_cast<LedgerAccount>(service.GetAccount(number))->Id()),
            "银行存款_工商银行");
}

// One view of a file: a file replaced by another ledger while a form starts is still the one
// first opened, for the background's reads and the look-ups alike; a file changed where it
// is makes every later read say so, never mix the two.
// A ledger file renamed over by another one is still read where it was opened. Commits to
// the file itself (a voucher saved, master data changed) are read on; an older copy of the
// ledger, or another ledger, written over it in place fails every later read, never mixing
// its rows with those read before.
TEST(LedgerFileTest, AFileReplacedIsNeverMixedButCommitsToItAreReadOn) {
  TempDir dir;
  const std::string path = dir.File("books.ledger"), other = dir.File("other.ledger");
  BuildTestLedger(path);
  BuildTestLedger(other);
  RollbackJournal(path);  // a file written over in place is told apart only without a log
  Database(other, Database::Mode::kCreate)
      .ExecScript(
          "UPDATE accounts SET name = 'X' || name; DELETE FROM accounts WHERE number = "
          "'1002.02'");
  const std::string older = dir.File("older.ledger");
  std::filesystem::copy_file(path, older);
  {
    LedgerService service(path);
    std::filesystem::rename(other, path);  // as glledger puts a new ledger in place
    service.Preload({nlAccount});
    EXPECT_EQ(NamesOf1001(service), "库存现金|库存现金|库存现金");
    std::string number = "1002.02";
    EXPECT_TRUE(service.GetAccount(number));
  }
  std::filesystem::copy_file(older, path, std::filesystem::copy_options::overwrite_existing);
  LedgerService changed(path);
  Database(path, Database::Mode::kCreate)
      .ExecScript(
          "INSERT INTO vouchers (date, period, word, number) VALUES ('2026-12-01', '2026-12', "
          "'记', 1); UPDATE accounts SET name = '改名' WHERE number = '1001'");
  std::string cash = "1001";
  EXPECT_EQ(std::static_pointer_cast<LedgerAccount>(changed.GetAccount(cash))->Name(), "改名")
      << "read on";
  std::filesystem::copy_file(older, path, std::filesystem::copy_options::overwrite_existing);
  for (int i = 0; i < 2; ++i) {
    Refusal e = RefusalOf([&] { changed.GetAccount(cash); });
    EXPECT_EQ(e.fault, Fault::kChanged);
    EXPECT_THAT(e.what, HasSubstr("replaced by another program after it was opened"));
  }
}

TEST(LedgerFileTest, StoppingEndsAReadThatWaitsForALock) {
  RefusedLocks::Watch();
  TempDir dir;
  const std::string path = dir.File("stop.ledger");
  BuildTestLedger(path);
  RollbackJournal(path);
  LedgerLimits limits;
  limits.lock_wait = std::chrono::hours(1);
  std::unique_ptr<LedgerDb> db = OpenLedger(path, limits);
  Database writer(path, Database::Mode::kCreate);
  writer.ExecScript("BEGIN EXCLUSIVE");
  std::promise<std::thread::id> reader;
  std::future<Refusal> read = std::async(std::launch::async, [&] {
    reader.set_value(std::this_thread::get_id());
    return RefusalOf([&] { db->Load("SELECT number FROM accounts", {}, [](const ResultRow&) {}); });
  });
  // Stopped once the read has been refused the lock twice: waiting for it.
  RefusedLocks::Watch().WaitFor(reader.get_future().get(), 1);
  db->Interrupt();
  EXPECT_EQ(read.get().fault, Fault::kStopped);
}

// A location is a server's or a file's, shown without its password, named alike however it
// is spelled (so two spellings are one ledger), and its snapshot named the same in every
// build: a fixed name for a fixed location.
TEST(LedgerLocationTest, ParsesMasksNamesAndComparesLocations) {
  for (const char* server : {"postgresql://clerk@h/books", "postgres://h/books",
                             " \thost=/run/pg dbname=books", "db_name = books"}) {
    EXPECT_TRUE(Location(server).OnServer()) << server;
  }
  for (const char* file :
       {"books.ledger", "/srv/host=books", "Host=books", "= books", "host", "host "}) {
    EXPECT_FALSE(Location(file).OnServer()) << file;
  }
  const Location uri("postgresql://clerk:s3cret@ledger-server:5432/company?application_name=f");
  const Location keywords("host=ledger-server port=5432 dbname=company user=clerk password=s3cret");
  EXPECT_EQ(uri.Shown(), "postgresql://clerk:***@ledger-server:5432/company?application_name=f");
  EXPECT_EQ(keywords.Shown(),
            "host=ledger-server port=5432 dbname=company user=clerk password=***");
  EXPECT_EQ(uri.Masked("FATAL: no s3cret here"), "FATAL: no *** here");
  EXPECT_TRUE(uri.HasPassword() && keywords.HasPassword());
  EXPECT_FALSE(Location("postgresql://clerk@h/books").HasPassword());
  EXPECT_EQ(uri.Name(), "postgresql://clerk@ledger-server:5432/company");
  EXPECT_EQ(uri, keywords);
  EXPECT_FALSE(uri == Location("postgresql://clerk@ledger-server:5432/other"));
  EXPECT_EQ(Location("books.ledger"), Location("./old/../books.ledger"));
  EXPECT_FALSE(Location("books.ledger") == Location("other.ledger"));
  EXPECT_EQ(std::filesystem::path(SnapshotPlaces(uri.text()).at(0)).filename(),
            "a3a9185c5f497705.server.snapshot");
  EXPECT_EQ(SnapshotPlaces(keywords.text()), SnapshotPlaces(uri.text()));
  char argument[] = "postgresql://clerk:s3cret@h/books";
  Location::HidePasswordIn(argument);
  EXPECT_STREQ(argument, "postgresql://clerk:******@h/books");
}

// The rows of a server's binary COPY: integers in each width, texts, nulls, none at all; bytes
// that are not such rows are refused, and a text is no integer.
TEST(CopyRowsTest, ReadsTheServersRowsAndRefusesWhatIsNone) {
  auto big = [](uint64_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>(value >> (8 * i));
    return text;
  };
  const std::string header = std::string("PGCOPY\n\377\r\n\0", 11) + big(0, 4) + big(3, 4) + "ext";
  const std::string row = big(5, 2) + big(2, 4) + big(uint64_t(-2), 2) + big(4, 4) +
                          big(uint64_t(-70000), 4) + big(8, 4) + big(1ull << 40, 8) +
                          big(uint64_t(-1), 4) + big(6, 4) + "名称";
  const std::string end = big(uint64_t(-1), 2);
  CopyRows rows("L");
  std::string seen;
  auto note = [&](const ResultRow& r) {
    seen += std::to_string(r.Int(0)) + " " + std::to_string(r.Int(1)) + " " +
            std::to_string(r.Int(2)) + " " + std::to_string(r.Int(3)) + " " +
            std::to_string(r.IsNull(3)) + std::to_string(r.IsNull(4)) + " " +
            std::string(r.Text(4)) + ";";
  };
  EXPECT_TRUE(rows.Read(header + row, note));
  EXPECT_TRUE(rows.Read(row, note));
  // A row of no fields, as a query of no columns gives.
  EXPECT_TRUE(rows.Read(big(0, 2), [&](const ResultRow&) { seen += "none;"; }));
  EXPECT_FALSE(rows.Read(end, note));
  EXPECT_EQ(seen, "-2 -70000 1099511627776 0 10 名称;-2 -70000 1099511627776 0 10 名称;none;");
  EXPECT_THAT(RefusalOf([&] { rows.Read(row, [](const ResultRow& r) { r.Int(4); }); }).what,
              HasSubstr("Ledger L: column 5 is not an integer"));
  for (const std::string& bytes :
       {header.substr(1) + row, header.substr(0, 20), header + row.substr(0, row.size() - 1),
        header + row + "x", header + big(uint64_t(-2), 2), header}) {
    EXPECT_THAT(RefusalOf([&] { CopyRows(std::string("L")).Read(bytes, note); }).what,
                HasSubstr("Ledger L: cannot read: malformed rows"));
  }
}

constexpr GenerateOptions kClerksLedger = {
    .accounts = 100000, .items = 100, .submes_per_class = 10, .progress = false};
std::string clerks_ledger;  // a database generated once with kClerksLedger

class ServerLedgerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TestServer::Available()) return;
    clerks_ledger = TestServer::NewDatabase();
    GenerateLedger(kClerksLedger, TestServer::Location(clerks_ledger));
  }
  void SetUp() override {
    if (!TestServer::Available()) GTEST_SKIP() << "no test server: run under pg_cluster.sh";
  }

  // Ends every other session on the database, waiting until each has gone.
  static void CutConnections(const std::string& database) {
    TestServer::Run(database,
                    "SELECT count(pg_terminate_backend(pid, 60000)) FROM pg_stat_activity "
                    "WHERE datname = current_database() AND pid <> pg_backend_pid()");
  }
};

// The server's messages made one line, without their severity and without the password.
TEST_F(ServerLedgerTest, RefusedConnectionsNameTheServerAndTheCauseButNoPassword) {
  const std::string wrong = "not-the-password";
  for (auto [location, name, cause] :
       {std::tuple{TestServer::Location(clerks_ledger, wrong.c_str()),
                   TestServer::Name(clerks_ledger),
                   ": cannot connect: password authentication failed for user \"postgres\""},
        {TestServer::Location("no such ledger"), TestServer::Name("no such ledger"),
         ": cannot connect: database \"no such ledger\" does not exist"},
        {"host=/nonexistent/server dbname=books user=clerk password=" + wrong,
         "postgresql://clerk@%2Fnonexistent%2Fserver:5432/books",
         ": cannot connect: No such file or directory Is the server running locally and "
         "accepting connections on that socket?"},
        {"postgresql://clerk:w@[broken/books", "postgresql://clerk:***@[broken/books",
         " in IPv6 host address in URI: \"postgresql://clerk:***@[broken/books\""},
        {std::string(getenv("GLNAMELIST_PG_SERVER")), TestServer::Name("postgres"),
         ": wrong schema: no meta table (not a ledger)"}}) {  // in libpq's keywords
    EXPECT_THAT(OpenError(location), AllOf(StartsWith("Cannot open ledger " + name + ":"),
                                           EndsWith(cause), Not(HasSubstr(wrong))));
  }
}

TEST_F(ServerLedgerTest, AConnectionLostInTheMiddleOfALoadIsOneClearError) {
  std::unique_ptr<LedgerDb> db = OpenLedger(TestServer::Location(clerks_ledger));
  EXPECT_THROW(db->Load("SELECT no_such_column FROM accounts", {}, [](const ResultRow&) {}), Error)
      << "a failed load leaves the session fit for the next one";
  long rows = 0;
  Refusal e = RefusalOf([&] {
    db->Load("SELECT number FROM accounts ORDER BY number", {}, [&](const ResultRow&) {
      if (++rows == 1) CutConnections(clerks_ledger);
    });
  });
  EXPECT_TRUE(rows > 0 && rows < kClerksLedger.accounts) << rows;
  EXPECT_THAT(e.what, HasSubstr("Ledger " + TestServer::Name(clerks_ledger) +
                                ": cannot read: the connection to the server was lost"));
  EXPECT_EQ(e.fault, Fault::kLost);
  EXPECT_EQ(db->ColumnsOf("accounts").size(), 13u) << "the next call connects again";

  // Writing: a copy its writer abandons, and one whose connection is lost, are rolled back;
  // the database stays empty.
  const std::string target = TestServer::NewDatabase();
  CreateLedger(TestServer::Location(target), false)
      ->Rows("currencies", {"id", "number", "name"})
      ->Add({int64_t{1}, "RMB", "人民币"});
  Refusal write = RefusalOf([&] {
    std::unique_ptr<LedgerTarget> ledger = CreateLedger(TestServer::Location(target), false);
    std::unique_ptr<RowSink> accounts = ledger->Rows("currencies", {"id", "number", "name"});
    accounts->Add({int64_t{1}, "RMB", "人民币"});
    CutConnections(target);
    for (int64_t id = 2; id < 100000; ++id) accounts->Add({id, std::to_string(id), "名称"});
    accounts->Close();
    ledger->Finish();
  });
  EXPECT_THAT(write.what, HasSubstr("Ledger " + TestServer::Name(target) +
                                    ": cannot write: the connection to the server was lost ("));
  EXPECT_THAT(write.what, Not(HasSubstr("lost ()"))) << "with libpq's own words";
  EXPECT_EQ(TestServer::Run(target, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
            "0");
}

// A session of the test's own on the server, kept open (to hold a lock, say).
class Session {
 public:
  explicit Session(const std::string& database)
      : conn_(PQconnectdb(TestServer::Location(database).c_str())) {}
  ~Session() { PQfinish(conn_); }
  void Exec(const std::string& sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn_, sql.c_str()), PQclear);
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw std::runtime_error(PQerrorMessage(conn_));
    }
  }

 private:
  PGconn* conn_;
};

// A connection lost between reads is made again by the next request, which goes on with the
// same ledger without a failure; once the ledger is no longer the one first read, every read
// says so.
TEST_F(ServerLedgerTest, AConnectionLostIsMadeAgainWhileTheLedgerIsTheOneFirstRead) {
  const std::string database = TestServer::NewDatabase();
  TempDir dir;
  BuildTestLedger(dir.File("snapshot.ledger"));
  CopyLedger(dir.File("snapshot.ledger"), TestServer::Location(database), false, false);
  LedgerService service(TestServer::Location(database));
  std::string number = "1002";
  ASSERT_TRUE(service.GetAccount(number));
  service.Preload({nlAccount});
  EXPECT_EQ(NamesOf1001(service), "库存现金|库存现金|库存现金");
  service.WaitForBackgroundWork();  // the snapshot written: the form's own reads alone below

  CutConnections(database);
  EXPECT_TRUE(service.GetAccount(number)) << "the next request connects again, at once";
  CutConnections(database);
  TestServer::Run(database, "INSERT INTO meta VALUES ('changed', 'while the form was away')");
  for (int i = 0; i < 2; ++i) {
    Refusal e = RefusalOf([&] { service.GetAccount(number); });
    EXPECT_EQ(e.fault, Fault::kChanged);
    EXPECT_THAT(e.what, HasSubstr("not the one first read"));
  }
}

// What a form asks as it opens a server ledger (the stamp, the change log's position) is read
// ahead with the connection's first requests; asked again, or after any other request, it is
// read again and sees what others committed meanwhile.
TEST_F(ServerLedgerTest, AnswersReadAheadAtTheOpeningServeOnlyTheOpening) {
  const std::string database = TestServer::NewDatabase();
  TempDir dir;
  BuildTestLedger(dir.File("ahead.ledger"));
  CopyLedger(dir.File("ahead.ledger"), TestServer::Location(database), false, false);
  std::unique_ptr<LedgerDb> db = OpenLedger(TestServer::Location(database));
  const std::string opened = db->Stamp()->version;
  TestServer::Run(database, "UPDATE currencies SET name = name || '*'");
  EXPECT_NE(db->Stamp()->version, opened);
  EXPECT_EQ(std::to_string(LastChange(*db)),
            TestServer::Run(database, "SELECT max(seq) FROM master_changes"));
}

// A form reads the server through one connection: a clerk's role may allow no more.
TEST_F(ServerLedgerTest, AFormNeedsOneConnectionAndIsRefusedWithAWrongPassword) {
  TestServer::Run("postgres",
                  "DO $$ BEGIN CREATE ROLE one_connection LOGIN PASSWORD 'clerk-pw' "
                  "CONNECTION LIMIT 1; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
  TestServer::Run(clerks_ledger, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO one_connection");
  const std::string location = "postgresql://one_connection:clerk-pw@" +
                               TestServer::Encoded(getenv("GLNAMELIST_PG_DIR")) + "/" +
                               TestServer::Encoded(clerks_ledger);
  auto service = std::make_unique<LedgerService>(location);
  service->Preload({nlVchExp, nlAccount, nlItemClass, nlCurrency, nlUnitGroup, nlSettleType});
  EXPECT_EQ(service->AccountSet()->Recordset()->RecordCount(), kClerksLedger.accounts);
  service->WaitForBackgroundWork();
  std::string number = "1001";
  EXPECT_TRUE(service->GetAccount(number));
  EXPECT_EQ(
      service->ItemRecords(1, "", "")->RecordCount(),
      std::stol(TestServer::Run(clerks_ledger, "SELECT count(*) FROM items WHERE class_id = 1")));
  // The first form wrote the ledger's snapshot: a second one is connected to while it appears,
  // and its lists wait for the connection, which a later request makes again.
  {
    LedgerService second(location);
    EXPECT_EQ(RefusalOf([&] { second.AccountSet(); }).fault, Fault::kTooManyConnections)
        << "a second form of that role is refused with the cause";
    EXPECT_FALSE(second.Refused(std::chrono::seconds(10))) << "a passing fault, not a refusal";
    service.reset();
    EXPECT_EQ(second.AccountSet()->Recordset()->RecordCount(), kClerksLedger.accounts);
    EXPECT_TRUE(second.FromSnapshot());
  }
  // A wrong password, with that snapshot in the cache: nothing of it is handed out, and the
  // refusal is told as the opening's, for good.
  std::string wrong = location;
  wrong.replace(wrong.find("clerk-pw"), 8, "wrong-pw");
  LedgerService refused(wrong);
  EXPECT_EQ(RefusalOf([&] { refused.AccountSet(); }).fault, Fault::kAuthentication);
  std::exception_ptr refusal = refused.Refused(std::chrono::seconds(10));
  ASSERT_TRUE(refusal);
  Refusal told = RefusalOf([&] { std::rethrow_exception(refusal); });
  EXPECT_EQ(told.fault, Fault::kAuthentication);
  EXPECT_THAT(told.what,
              AllOf(HasSubstr("password authentication failed"), Not(HasSubstr("wrong-pw"))));
  EXPECT_FALSE(refused.FromSnapshot());
}

// A server that takes the connection and never answers, with a snapshot of the ledger in the
// cache: the service is made at once, and a form closing meanwhile ends its waiting read at
// once instead of after the connection's time limit.
TEST(ServerOpeningTest, AServerThatNeverAnswersDoesNotHoldAFormThatCloses) {
  TempDir server;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = server.path + "/.s.PGSQL.5432";
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const std::string location = "host=" + server.path + " dbname=books user=clerk";
  const std::filesystem::path cached = SnapshotPlaces(location).front();
  std::filesystem::create_directories(cached.parent_path());
  std::ofstream(cached) << "not whole";
  {
    LedgerService service(location);
    std::future<Fault> read = std::async(
        std::launch::async, [&] { return RefusalOf([&] { service.AccountSet(); }).fault; });
    EXPECT_FALSE(service.Stop(std::chrono::milliseconds(0))) << "the opening waits on";
    EXPECT_EQ(read.get(), Fault::kStopped);
  }
  std::filesystem::remove(cached);
  close(listener);
}

// A server that does not answer (here: a table locked by another session) ends a read
// within the time limit, the query cancelled; stopping ends a waiting read at once. The
// next read after either works.
TEST_F(ServerLedgerTest, AReadWaitsForTheServerABoundedTimeAndStopsWhenAsked) {
  LedgerLimits limits;
  limits.answer = std::chrono::milliseconds(500);
  std::unique_ptr<LedgerDb> db = OpenLedger(TestServer::Location(clerks_ledger), limits);
  const std::string waiting =
      "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
      "current_database()";
  auto count_accounts = [&] {
    long rows = 0;
    db->Load("SELECT number FROM accounts", {}, [&](const ResultRow&) { ++rows; });
    return rows;
  };
  {
    Session locker(clerks_ledger);
    locker.Exec("BEGIN; LOCK TABLE accounts IN ACCESS EXCLUSIVE MODE");
    Refusal e = RefusalOf(count_accounts);
    EXPECT_EQ(e.fault, Fault::kNoAnswer);
    EXPECT_THAT(e.what, HasSubstr("the server gave no answer within 0.5 s"));
    // Stopped while it waits: a thread of the test stops it.
    std::future<Refusal> stopped =
        std::async(std::launch::async, [&] { return RefusalOf(count_accounts); });
    while (TestServer::Run(clerks_ledger, waiting) == "0") usleep(10000);
    db->Interrupt();
    EXPECT_EQ(stopped.get().fault, Fault::kStopped);
    for (int i = 0; i < 500 && TestServer::Run(clerks_ledger, waiting) != "0"; ++i) usleep(10000);
    EXPECT_EQ(TestServer::Run(clerks_ledger, waiting), "0") << "the waiting queries were cancelled";
    EXPECT_EQ(RefusalOf([&] { db->ColumnsOf("accounts"); }).fault, Fault::kStopped)
        << "a stopped ledger stays stopped";
  }
  db = OpenLedger(TestServer::Location(clerks_ledger), limits);
  EXPECT_EQ(count_accounts(), kClerksLedger.accounts);
}

// What a clerk's list shows of the whole chart of accounts (every row, hashed) and of
// one branch, made one line.
std::string Listing(const RecordsetPtr& accounts) {
  std::string rows;
  for (const std::string& row : Rows(accounts, {"FAccountID", "FNumber", "FName", "FDetail",
                                                "FHelperCode", "FIsBank", "FIsCash"})) {
    rows += row + "\n";
  }
  std::string listing = std::to_string(accounts->RecordCount()) + ":" +
                        std::to_string(std::hash<std::string>()(rows));
  accounts->Filter("FNumber LIKE '1002.*'");
  return listing + ":" + std::to_string(accounts->RecordCount()) + "\n";
}

// A clerk in a process of its own: opens the ledger (its database the argument) as a host
// does, lists it.
const bool kClerkJob = spawned::RegisterChildJob("clerk", [](const spawned::ChildArgs& args) {
  try {
    platform::ClassRegistry registry;
    RegisterLedger(registry, TestServer::Location(args.at(0)));
    auto service = std::dynamic_pointer_cast<GLData>(registry.Create(progid::kGLData));
    return Listing(service->AccountSet()->Recordset());
  } catch (const std::exception& e) {
    return std::string(e.what()) + "\n";
  }
});

TEST_F(ServerLedgerTest, TwentyClerksOpenOneLedgerAtOnceAndListTheSameRows) {
  constexpr int kClerks = 20;
  spawned::ChildRun run = spawned::RunChildren(kClerks, "clerk", {clerks_ledger});
  EXPECT_EQ(run.Clean(), kClerks);

  // Every clerk saw what the same ledger generated into a file shows.
  TempDir dir;
  GenerateLedger(kClerksLedger, dir.File("clerks.ledger"));
  const std::string expected =
      Listing(LedgerService(dir.File("clerks.ledger")).AccountSet()->Recordset());
  EXPECT_THAT(expected, StartsWith("100000:"));
  std::string all_expected;
  for (int i = 0; i < kClerks; ++i) all_expected += expected;
  EXPECT_EQ(run.output, all_expected);
}

TEST(BackgroundWorkerTest, StoppingDropsTheWaitingTasks) {
  std::promise<void> started, go;
  std::shared_future<void> going = go.get_future().share();
  std::vector<int> ran;
  BackgroundWorker worker;
  worker.Post([&, going] {
    started.set_value();
    going.wait();
    ran.push_back(1);
  });
  for (int i = 2; i < 5; ++i) worker.Post([&, i] { ran.push_back(i); });
  // A waiting task whose promise breaks when the stop drops it.
  auto dropped = std::make_shared<std::promise<void>>();
  std::future<void> dropping = dropped->get_future();
  worker.Post([dropped] { dropped->set_value(); });
  dropped.reset();
  started.get_future().wait();
  EXPECT_FALSE(worker.Stop(std::chrono::milliseconds(0))) << "the running task goes on";
  EXPECT_THROW(dropping.get(), std::future_error);
  go.set_value();
  EXPECT_TRUE(worker.Stop());
  EXPECT_EQ(ran, std::vector<int>{1}) << "the running task ends, the waiting ones are dropped";
  worker.Post([&] { ran.push_back(9); });
  worker.Drain();  // returns: a stopped worker runs nothing
  EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(BackgroundWorkerTest, RunsTasksInOrderAndOutlivesAFailingOne) {
  std::vector<int> ran;
  std::promise<void> done;
  BackgroundWorker worker;
  worker.Post([&] { ran.push_back(1); });
  worker.Post([] { throw Error(7, "no memory"); });
  worker.Post([&] { ran.push_back(2), done.set_value(); });
  done.get_future().wait();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// A test's own side of interim sets: a ledger file asked directly, its whole account set
// read once when first wanted.
class DirectInterim final : public InterimLedger {
 public:
  explicit DirectInterim(const std::string& path) : db_(OpenLedger(path)) {}
  void Ask(const std::function<void(LedgerDb&)>& read) override {
    ++asked;
    read(*db_);
  }
  bool WholeIn() override { return whole_in; }
  RecordsetPtr Whole() override {
    if (!whole_) whole_ = ReadWhole(*db_, SetKey{SetKind::kAccounts});
    return whole_;
  }
  bool whole_in = false;
  long asked = 0;

 private:
  std::unique_ptr<LedgerDb> db_;
  RecordsetPtr whole_;
};

// Every filter the lists set, and the ones the ledger cannot answer exactly (letters other
// folds reach, orderings of texts, fractions), gives an interim set the whole set's rows,
// errors and positions; the first kind is answered by the ledger, paged past its pages.
TEST(InterimAccountsTest, ListsAsTheWholeSetDoesWhetherTheLedgerOrTheWholeSetAnswers) {
  TempDir dir;
  const std::string path = dir.File("interim.ledger");
  BuildTestLedger(path);
  std::string rows =
      "INSERT INTO accounts (id, number, name, helper_code) VALUES "
      "(90001, '9001', 'Yh 银行 abcZ', 'YHK'), (90002, '9002', '\u212A线', NULL), "
      "(90003, '9003', '\uFF21材 50%_off\\', 'A'), (90004, '9004', 'ABC', 'abc'), "
      "(90005, 'YA', 'x', NULL), (90006, 'Ya.01', 'x', NULL), (90007, 'yb', 'x', NULL), "
      "(90008, 'Zz', 'x', NULL)";
  for (int i = 0; i < 600; ++i) {
    rows += ", (" + std::to_string(91000 + i) + ", '9100." + std::to_string(1000 + i) + "', '明细" +
            std::to_string(i % 7) + "', NULL)";
  }
  Database(path, Database::Mode::kCreate).ExecScript(rows);
  auto ledger = std::make_shared<DirectInterim>(path);
  const Lines fields = {"FAccountID",  "FNumber", "FName",  "FDetail",
                        "FHelperCode", "FIsBank", "FIsCash"};
  const std::vector<std::pair<std::string, bool>> filters = {
      {"", true},
      {"FDetail <> 0", true},
      {"FIsBank <> 0 Or FIsCash <> 0", true},
      {"FDetail <> 0 And FNumber Like '9100.%'", true},
      {"FNumber like '10%' or FName like '%银行%'", true},
      {"FDetail <> 0 And FName Like '*yh*'", true},
      {"FDetail <> 0 And FHelperCode Like '*Y*'", true},
      {"FName = 'abc' Or FName Like '*[%][_]*'", true},
      {"FName <> 'abc' And FAccountID >= 90000", true},
      {"FName Like '*z*' Or FName Like '*가１｀＠*' Or FHelperCode Like '*A*'", true},
      {"FName Like '*0[%]O*' Or FNumber = 'zZ' Or FHelperCode Like '%'", true},
      {"FDetail = '1'", false},
      {"FName Like '*k*'", false},
      {"FName Like '*a*'", true},
      {"FName Like '*\uFF41*'", false},
      {"FNumber = 'ya' Or FNumber Like 'yA%'", true},
      {"FNumber <> 'YA' And FNumber Like 'Y*'", true},
      {"FNumber >= '9'", false},
      {"FAccountID < 90001.5", false},
  };
  for (const auto& [filter, by_ledger] : filters) {
    auto interim = std::make_shared<InterimAccounts>(ledger, 64);
    RecordsetPtr whole = ledger->Whole()->Clone();
    interim->Filter(filter);
    whole->Filter(filter);
    EXPECT_EQ(interim->OnWholeSet(), !by_ledger) << filter;
    EXPECT_EQ(Rows(interim, fields), Rows(whole, fields)) << filter;
    // Sorted by code: rows whose codes are digits and points stay the ledger's, any other
    // rows go to the whole set.
    const Lines codes = Rows(whole, {"FNumber"});
    const bool digits = std::ranges::all_of(codes, [](const std::string& code) {
      return code.find_first_not_of("0123456789.|") == std::string::npos;
    });
    interim->Sort("FNumber");
    whole->Sort("FNumber");
    EXPECT_EQ(interim->OnWholeSet(), !by_ledger || !digits) << filter;
    EXPECT_EQ(Rows(interim, fields), Rows(whole, fields)) << filter;
    for (long at : {interim->RecordCount(), 1L, (interim->RecordCount() + 1) / 2}) {
      if (at < 1) continue;
      interim->AbsolutePosition(at);
      whole->AbsolutePosition(at);
      EXPECT_EQ(interim->AbsolutePosition(), at);
      EXPECT_EQ(interim->Fields("fnumber").ToText(), whole->Fields("FNumber").ToText()) << filter;
    }
    if (interim->RecordCount() == 0) continue;
    interim->MoveFirst();
    EXPECT_EQ(interim->Fields("FAccountID").ToText() + "|", Rows(whole, {"FAccountID"})[0])
        << filter;
  }
  auto interim = std::make_shared<InterimAccounts>(ledger, 64);
  for (const char* refused : {"FName Like 'a*b'", "FNope = 1", "FName = "}) {
    const long number = RefusalOf([&] { ledger->Whole()->Clone()->Filter(refused); }).number;
    EXPECT_EQ(RefusalOf([&] { interim->Filter(refused); }).number, number) << refused;
    EXPECT_FALSE(interim->OnWholeSet());
  }
  EXPECT_EQ(RefusalOf([&] { interim->Fields("FNope"); }).number, errc::kItemNotFound);
  EXPECT_GT(interim->RecordCount(), 600);
  interim->Filter("FNumber Like '8%'");
  EXPECT_TRUE(interim->IsBOF() && interim->IsEOF());
  EXPECT_EQ(interim->AbsolutePosition(), -1);
  EXPECT_EQ(RefusalOf([&] { interim->MoveFirst(); }).number, errc::kNoCurrentRecord);
  EXPECT_EQ(RefusalOf([&] { interim->AbsolutePosition(1); }).number, errc::kWrongArguments);

  // Copied as the component copies it, it stays answered by the ledger (its bytes, asked
  // for, the whole set's); a sort, and every filter once the whole set is in, go to the whole
  // set, which a copy then copies.
  auto copied = [&](const RecordsetPtr& rs) {
    StreamPtr stream = recordset::NewStream();
    rs->Save(*stream, adPersistADTG);
    RecordsetPtr copy = recordset::NewOpenedRecordset();
    copy->Open(*stream, adOpenUnspecified, adLockUnspecified, -1);
    return copy;
  };
  const long asked = ledger->asked;
  RecordsetPtr copy = copied(std::make_shared<InterimAccounts>(ledger));
  EXPECT_EQ(Rows(copy, fields), Rows(ledger->Whole(), fields));
  EXPECT_EQ(ledger->asked, asked + 2);  // counted, and its one page read
  copy->Filter("FNumber Like '9100.%'");
  EXPECT_EQ(copy->Filter(), "FNumber Like '9100.%'");
  EXPECT_EQ(copy->AbsolutePosition(), 1);
  auto filtered = std::make_shared<InterimAccounts>(ledger);
  filtered->Filter("FNumber Like '9100.%'");
  filtered->AbsolutePosition(5);
  filtered->Filter("FNumber Like '9100.1%'");
  EXPECT_EQ(filtered->AbsolutePosition(), 1);
  EXPECT_EQ(Rows(copied(filtered), fields), Rows(filtered, fields));
  StreamPtr saved = recordset::NewStream(), whole_saved = recordset::NewStream();
  std::make_shared<InterimAccounts>(ledger)->Save(*saved, adPersistADTG);
  ledger->Whole()->Clone()->Save(*whole_saved, adPersistADTG);
  EXPECT_EQ(saved->Size(), whole_saved->Size());
  auto reopened = std::make_shared<InterimAccounts>(ledger);
  reopened->Open(*whole_saved, adOpenUnspecified, adLockUnspecified, -1);
  EXPECT_EQ(Rows(reopened, fields), Rows(ledger->Whole(), fields));
  interim->Filter("FDetail <> 0 And FNumber Like '9100.%'");
  interim->Sort("FNumber");
  EXPECT_FALSE(interim->OnWholeSet());
  interim->Filter("FName Like '*k*'");
  EXPECT_TRUE(interim->OnWholeSet());
  EXPECT_EQ(interim->Sort(), "FNumber");
  EXPECT_EQ(Rows(copied(interim), fields), Rows(interim, fields));
  EXPECT_EQ(interim->Clone()->RecordCount(), ledger->Whole()->RecordCount());
  interim = std::make_shared<InterimAccounts>(ledger);
  interim->Sort("FName DESC");
  EXPECT_TRUE(interim->OnWholeSet());
  interim = std::make_shared<InterimAccounts>(ledger);
  ledger->whole_in = true;
  interim->Filter("FDetail <> 0");
  EXPECT_TRUE(interim->OnWholeSet());
  EXPECT_NE(dynamic_cast<recordset::TableRecordset*>(
                std::make_shared<InterimAccounts>(ledger)->Clone().get()),
            nullptr);
}

// A cold start of a file: while the account set is read, the account list is answered by the
// ledger at once; once it is in, TakeChanges names the account lists once, and the set
// handed out from then on is the whole one.
TEST(InterimAccountsTest, AServiceListsAccountsWhileTheirSetIsReadThenNamesThemChanged) {
  TempDir dir;
  const std::string path = dir.File("cold.ledger");
  BuildTestLedger(path);
  auto plan = std::make_shared<FaultPlan>();
  plan->mode = FaultPlan::Mode::kHold;
  LedgerService service(OpenFaultyLedger(path, plan), {}, true);
  plan->fail_at = plan->calls + 1;  // the account set's read
  service.Preload({nlAccount});
  ASSERT_TRUE(plan->AwaitHeld());
  EXPECT_TRUE(service.Ready(nlAccount));
  service.Take(nlAccount);
  RecordsetPtr listed = service.AccountSet()->Recordset();
  listed->Filter("FNumber Like '1002.%'");
  EXPECT_EQ(Rows(listed, {"FAccountID", "FNumber"}),
            Scan(path, "accounts", {"id", "number"}, "number LIKE '1002.%'"));
  listed->Filter("");
  listed->Sort("FNumber");  // codes of digits and points: in code order as they are
  EXPECT_FALSE(dynamic_cast<InterimAccounts&>(*listed).OnWholeSet());
  EXPECT_FALSE(service.ChangesWaiting());
  EXPECT_TRUE(service.TakeChanges().empty());
  plan->Release();
  service.WaitForBackgroundWork();
  EXPECT_TRUE(service.ChangesWaiting());
  EXPECT_EQ(service.TakeChanges(), std::vector<long>{nlAccount});
  EXPECT_TRUE(service.TakeChanges().empty());
  EXPECT_NE(dynamic_cast<recordset::TableRecordset*>(service.AccountSet()->Recordset().get()),
            nullptr);
}

}  // namespace
}  // namespace glnamelist::ledger
