// The voucher as the forms enter it: amounts read exactly, the checks before saving, and
// the draft that keeps a voucher being entered.
#include "apps/voucher/voucher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "apps/voucher/code_messages.h"
#include "apps/voucher/draft_store.h"
#include "apps/voucher/money.h"
#include "apps/voucher/open_ledger.h"
#include "apps/voucher/voucher_entry.h"
#include "apps/voucher/voucher_grid.h"
#include "apps/voucher/voucher_header.h"
#include "apps/voucher/voucher_listing.h"
#include "apps/voucher/waited_keeper.h"
#include "contracts/list_kinds.h"
#include "contracts/virtual_keys.h"
#include "tests/fakes/error_of.h"
#include "tests/fakes/fake_voucher_keeper.h"
#include "tests/fakes/scoped_fake_environment.h"

namespace glnamelist::voucher {
namespace {

using ::testing::ElementsAre;

TEST(MoneyTest, ReadsWhatABookkeeperTypesExactlyAndRefusesTheRest) {
  struct Case {
    const char* typed;
    int64_t cents;
  };
  for (Case c : std::initializer_list<Case>{{"", 0},
                                            {" 12 ", 1200},
                                            {"0.1", 10},
                                            {"1234.5", 123450},
                                            {"1,234,567.89", 123456789},
                                            {"-0.10", -10},
                                            {"+7.", 700},
                                            {".05", 5},
                                            {"１２３．４", 12340},
                                            {"99,999,999,999.99", 9999999999999},
                                            {"9999999999999.99", Money::kMaxCents}}) {
    std::optional<Money> m = Money::Parse(c.typed);
    ASSERT_TRUE(m) << c.typed;
    EXPECT_EQ(m->cents(), c.cents) << c.typed;
  }
  struct Refused {
    const char* typed;
    const char* why;
  };
  for (Refused r :
       std::initializer_list<Refused>{{"1.234", "最多两位小数"},
                                      {"12,34", "千位分隔符的位置不对"},
                                      {"1234,567", "千位分隔符的位置不对"},
                                      {",123", "千位分隔符的位置不对"},
                                      {"1,2345", "千位分隔符的位置不对"},
                                      {"abc", "不是数字"},
                                      {"1.2.3", "不是数字"},
                                      {"-", "不是数字"},
                                      {"1e5", "不是数字"},
                                      {"10000000000000", "金额太大，最大 9,999,999,999,999.99"}}) {
    std::string why;
    EXPECT_FALSE(Money::Parse(r.typed, &why)) << r.typed;
    EXPECT_EQ(why, r.why) << r.typed;
    EXPECT_EQ(Money::Typing(r.typed), r.typed == std::string("12,34") || r.typed[0] == '-')
        << r.typed << ": only what more digits make an amount is still being typed";
  }
  for (const char* typed : {"", "+", "1,", "1,23", "12.", "-.", "9,999,999,999,999.9"}) {
    EXPECT_TRUE(Money::Typing(typed)) << typed;
  }
  EXPECT_EQ(*Money::Parse("0.10") + *Money::Parse("0.20"), *Money::Parse("0.30"));
  EXPECT_EQ(Money::FromCents(9999999999999).Text(), "99,999,999,999.99");
  EXPECT_EQ(Money::FromCents(-123456).Text(), "-1,234.56");
  EXPECT_EQ(Money::FromCents(5).Text(), "0.05");
  EXPECT_EQ(Money::FromCents(100000).Text(), "1,000.00");
}

TEST(MoneyTest, FiguresAreExactTheirProductsRoundHalfAwayFromZeroAndTotalsReadInCapitals) {
  std::string why;
  EXPECT_EQ(Figure::Parse(" 7.123456", kRatePlaces)->scaled, 7123456);
  EXPECT_EQ(Figure::Parse("1,200.5", kQuantityPlaces)->Text(), "1,200.5");
  EXPECT_EQ(Figure::Parse("3.0000", kQuantityPlaces)->Text(), "3");
  EXPECT_FALSE(Figure::Parse("7.1234567", kRatePlaces, &why));
  EXPECT_EQ(why, "最多六位小数");
  struct Case {
    Figure a, b;
    std::optional<int64_t> cents;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{5, 3}, {1, 0}, 1},                  // 0.005 up to 0.01
           {{-5, 3}, {1, 0}, -1},                // -0.005 down to -0.01
           {{4999, 6}, {1000, 3}, 0},            // 0.004999 down to 0.00
           {{100001, 2}, {7123456, 6}, 712353},  // 1,000.01 × 7.123456 = 7,123.52723456
           {{10, 4}, {50000, 4}, 1},             // 0.001 × 5 = 0.005
           {{Money::kMaxCents, 2}, {1000000, 6}, Money::kMaxCents},
           {{Money::kMaxCents, 2}, {1000001, 6}, std::nullopt}}) {
    std::optional<Money> product = Product(c.a, c.b);
    EXPECT_EQ(product ? std::optional(product->cents()) : std::nullopt, c.cents)
        << c.a.Text() << " x " << c.b.Text();
  }
  for (auto [cents, capitals] : std::initializer_list<std::pair<int64_t, std::string>>{
           {123456, "壹仟贰佰叁拾肆元伍角陆分"},
           {0, "零元整"},
           {1000, "壹拾元整"},
           {100005, "壹仟元零伍分"},
           {1050, "壹拾元伍角"},
           {7, "柒分"},
           {-100, "负壹元整"},
           {10001000000, "壹亿零壹万元整"},
           {1000100000, "壹仟万零壹仟元整"},
           {100000000000000, "壹万亿元整"},
           {Money::kMaxCents, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"}}) {
    EXPECT_EQ(InCapitals(Money::FromCents(cents)), capitals) << cents;
  }
}

// A known entry; an account kept by an item class, a currency, in quantities.
NamedEntry Known(long id, bool detail = true, std::string item_class = "",
                 std::string currency = "", bool quantity = false) {
  NamedEntry e;
  e.known = true;
  e.detail = detail;
  e.id = id;
  e.item_class = std::move(item_class);
  e.currency = std::move(currency);
  e.quantity = quantity;
  return e;
}

// A ledger of a bank account (detail), its parent, a customer class with one item, a
// receivable kept by customers, a dollar account, goods in quantities; RMB and USD.
NamedEntry LookIn(long kind, const std::string& code, long class_id) {
  static const std::map<std::pair<long, std::string>, NamedEntry> entries = {
      {{nlAccount, "1002"}, Known(2, false)},
      {{nlAccount, "1002.01"}, Known(3)},
      {{nlAccount, "6001"}, Known(9)},
      {{nlAccount, "1122"}, Known(4, true, "001")},
      {{nlAccount, "1002.04"}, Known(5, true, "", "USD")},
      {{nlAccount, "1405"}, Known(6, true, "", "", true)},
      {{nlItemClass, "001"}, Known(1)},
      {{nlItem, "01"}, Known(11)},
      {{nlCurrency, "RMB"}, Known(1)},
      {{nlCurrency, "USD"}, Known(2)}};
  if (kind == nlItem && class_id != 1) return {};
  auto it = entries.find({kind, code});
  return it == entries.end() ? NamedEntry() : it->second;
}

VoucherLine Line(std::vector<std::string> cells) {
  VoucherLine l;
  for (size_t i = 0; i < cells.size(); ++i) l.cells[i] = cells[i];
  return l;
}

std::vector<std::string> Messages(const Voucher& v) {
  std::vector<std::string> out;
  for (const Problem& p : Check(v, LookIn, StandardWords())) out.push_back(p.Message());
  return out;
}

// Cells in the order of Column: 摘要 科目 类别 项目 币别 借方 贷方 汇率 原币 数量 单价.
TEST(VoucherCheckTest, ABalancedVoucherOfDetailAccountsPassesBlankLinesAside) {
  Voucher v;
  v.date = "2024-02-29";
  v.lines = {Line({"收到货款", "1122", "001", "01", "", "100.10"}),
             Line({}),
             Line({"收美元", "1002.04", "", "", "USD", "712.34", "", "7.1234", "100.00"}),
             Line({"进货", "1405", "", "", "", "7.50", "", "", "", "3", "2.5"}),
             Line({"收到货款", "6001", "", "", "", "", "819.94"}),
             Line({" ", " "})};
  EXPECT_THAT(Messages(v), ElementsAre());
  Totals t = TotalsOf(v);
  EXPECT_EQ(t.debit.cents(), 81994);
  EXPECT_TRUE(t.Balanced());
}

TEST(VoucherCheckTest, EveryProblemNamesItsLine) {
  Voucher v;
  v.date = "2023-02-29";
  v.word = "现";
  v.attachments = -1;
  v.lines = {Line({"", "1002", "", "", "", "10"}),
             Line({"", "1009", "001", "", "GBP", "1.234"}),
             Line({"", "6001", "", "02", "RMB", "5", "5", "7", "", "1"}),
             Line({"", "", "", "01", "", "", "", "x"}),
             Line({"", "1122", "001", "99", "", "0", ""}),
             Line({"", "1122", "002"}),
             Line({"", "1002.04", "", "", "", "1"}),
             Line({"", "1405", "", "", "", "8", "", "", "", "3", "2.5"})};
  EXPECT_THAT(Messages(v),
              ElementsAre("日期 2023-02-29 不是有效日期",
                          "凭证字“现”不是这个账套的凭证字（记、收、付、转）", "附件数 -1 不对",
                          "第 1 行：科目 1002 不是明细科目", "第 2 行：科目 1009 不存在",
                          "第 2 行：核算类别 001 没有核算项目", "第 2 行：币别 GBP 不存在",
                          "第 2 行：借方金额 1.234 最多两位小数",
                          "第 3 行：科目 6001 不核算项目，不能填核算项目",
                          "第 3 行：科目 6001 不核算外币，不能填币别、汇率、原币",
                          "第 3 行：科目 6001 不核算数量，不能填数量、单价",
                          "第 3 行：一行只能有借方或贷方金额，不能两方都有", "第 4 行：没有科目",
                          "第 4 行：核算项目 01 没有核算类别", "第 4 行：汇率 x 不是数字",
                          "第 4 行：没有金额", "第 5 行：核算项目 99 不在核算类别 001 中",
                          "第 5 行：没有金额", "第 6 行：科目 1122 按核算类别 001 核算，不是 002",
                          "第 6 行：没有金额", "第 7 行：科目 1002.04 核算外币 USD，没有币别",
                          "第 7 行：科目 1002.04 核算外币 USD，没有汇率",
                          "第 7 行：科目 1002.04 核算外币 USD，没有原币金额",
                          "第 8 行：金额应为 7.50（数量 × 单价）",
                          "借贷不平衡：借方 24.00，贷方 5.00，差额 19.00"));
  v.lines.resize(1);
  v.date = "2024-12-31";
  v.word = "转";
  v.attachments = 0;
  EXPECT_THAT(Messages(v), ElementsAre("第 1 行：科目 1002 不是明细科目", "凭证至少要有两行分录",
                                       "借贷不平衡：借方 10.00，贷方 0.00，差额 10.00"));
}

TEST(VoucherGridTest, EnterGoesAlongTheLineThenToTheNextAndEqualsBalances) {
  VoucherGrid grid;
  EXPECT_EQ(grid.Lines(), 1);
  grid.SetText(grid.Current(), "提现");
  EXPECT_EQ(grid.Lines(), 2) << "writing into the blank line adds the next";
  for (int i = 0; i < kColumns - 1; ++i) grid.Next();  // without accounts, every cell is open
  EXPECT_EQ(grid.Current(), (Cell{0, Column::kCredit}));
  grid.SetText(grid.Current(), "500");
  grid.Next();
  EXPECT_EQ(grid.Current(), (Cell{1, Column::kExplanation}));
  grid.Previous();
  EXPECT_EQ(grid.Current(), (Cell{0, Column::kCredit}));
  grid.MoveTo({1, Column::kDebit});
  grid.SetText(grid.Current(), "123");
  grid.Balance();
  EXPECT_EQ(grid.CurrentText(), "500.00");
  grid.MoveTo({1, Column::kCredit});
  grid.Balance();
  EXPECT_EQ(grid.Current(), (Cell{1, Column::kDebit})) << "on the side that balances";
  EXPECT_EQ(grid.CurrentText(), "500.00");
  EXPECT_EQ(grid.Text({1, Column::kCredit}), "") << "never -500.00 on the other side";
  grid.MoveTo({2, Column::kCredit});
  grid.Next();
  EXPECT_EQ(grid.Current(), (Cell{2, Column::kCredit})) << "nothing past the blank last line";
  grid.MoveTo({0, Column::kAccount});
  grid.DeleteLine();
  EXPECT_EQ(grid.Lines(), 2);
  EXPECT_EQ(grid.Text({0, Column::kDebit}), "500.00");
  grid.RestoreLine(5, Line({"提现"}));
  EXPECT_EQ(grid.Current(), (Cell{1, Column::kExplanation})) << "back before the blank last line";
  EXPECT_EQ(grid.Lines(), 3);
  EXPECT_STREQ(ColumnTitle(Column::kItem), "核算项目");
  EXPECT_EQ(ColumnListKind(Column::kItem), nlItem);
  EXPECT_EQ(ColumnListKind(Column::kDebit), 0);
}

TEST(VoucherGridTest, TheAccountOpensItsCellsFillsThemAndItsFiguresMakeTheAmount) {
  VoucherGrid grid;
  grid.UseKeptBy([](const std::string& account) {
    NamedEntry a = LookIn(nlAccount, account, 0);
    return KeptBy{a.item_class, a.currency, a.quantity, ""};
  });
  auto rate = [](const std::string& currency) { return currency == "USD" ? "7.123456" : ""; };
  // The cells Enter goes through on a line of account, from 科目, once fitted to it.
  auto path = [&](int line, const std::string& account) {
    grid.SetText({line, Column::kAccount}, account);
    grid.SetText({line, Column::kItem}, "01");  // left from another account
    grid.FitToAccount(line, rate);
    std::vector<Column> cells;
    for (grid.MoveTo({line, Column::kAccount}); grid.Current().line == line; grid.Next()) {
      cells.push_back(grid.Current().column);
    }
    return cells;
  };
  using enum Column;
  EXPECT_THAT(path(0, "1002.04"),
              ElementsAre(kAccount, kCurrency, kRate, kOriginal, kDebit, kCredit));
  EXPECT_EQ(grid.Text({0, kCurrency}) + " " + grid.Text({0, kRate}) + grid.Text({0, kItem}),
            "USD 7.123456");
  grid.SetText({0, kOriginal}, "1000.01");
  EXPECT_EQ(grid.Text({0, kDebit}), "7,123.53") << "computed as it is written";
  grid.MoveTo({0, kDebit});
  grid.SwapSides();
  EXPECT_EQ(grid.Current(), (Cell{0, kCredit})) << "Space: the amount and the cell move over";
  grid.SetText({0, kOriginal}, "0.5");
  EXPECT_EQ(grid.Text({0, kDebit}) + "|" + grid.Text({0, kCredit}), "|3.56") << "on its side";
  grid.MoveTo({0, kQuantity});
  EXPECT_EQ(grid.Current(), (Cell{0, kOriginal})) << "a cell not opened: the one before";
  EXPECT_THAT(path(1, "1405"), ElementsAre(kAccount, kQuantity, kPrice, kDebit, kCredit));
  grid.SetText({1, kQuantity}, "0.001");
  grid.SetText({1, kPrice}, "5");
  EXPECT_EQ(grid.Text({1, kDebit}), "0.01");
  EXPECT_THAT(path(2, "1122"), ElementsAre(kAccount, kItemClass, kItem, kDebit, kCredit));
  EXPECT_EQ(grid.Text({2, kItemClass}), "001") << "the item class from the account";
  EXPECT_THAT(path(2, "6001"), ElementsAre(kAccount, kDebit, kCredit));
  EXPECT_EQ(grid.Text({2, kItemClass}) + grid.Text({2, kItem}), "") << "closed cells emptied";
}

TEST(VoucherHeaderTest, DatesAsBookkeepersWriteThemCountsAndWordsAndASavedVoucherKeepsItsMonth) {
  std::string read;
  for (const char* typed : {"2026-12-6", " 2026/1/31 ", "2024.02.29", "20261206", "2026年12月6日",
                            "２０２６－１２－０６"}) {
    read += ReadDate(typed).value_or("none") + " ";
  }
  EXPECT_EQ(read, "2026-12-06 2026-01-31 2024-02-29 2026-12-06 2026-12-06 2026-12-06 ");
  read.clear();
  for (const char* typed : {"7", "12-7", "1/31", "2027-1-2", "20261207", "2月29日"}) {
    read += ReadDate(typed, nullptr, "2024-12-06").value_or("none") + " ";
  }
  EXPECT_EQ(read, "2024-12-07 2024-12-07 2024-01-31 2027-01-02 2026-12-07 2024-02-29 ")
      << "completed from the voucher's month and year";
  EXPECT_FALSE(ReadDate("32", nullptr, "2024-12-06"));
  std::string why;
  for (const char* typed : {"2026-13-01", "2023-02-29", "2026-12-00", "12-06", "2026-1206",
                            "2026-12-06-1", "1899-12-31", "abc", ""}) {
    EXPECT_FALSE(ReadDate(typed, &why)) << typed;
    EXPECT_THAT(why, ::testing::EndsWith("请按 年-月-日 输入，如 2026-12-06")) << typed;
  }
  EXPECT_EQ(why, "日期“”看不懂，请按 年-月-日 输入，如 2026-12-06");
  std::string counts;
  for (const char* typed : {"", " 3 ", "０", "9999", "-1", "1.5", "10000"}) {
    counts += std::to_string(ReadAttachments(typed).value_or(-1)) + " ";
  }
  EXPECT_EQ(counts, "0 3 0 9999 -1 -1 -1 ");
  const auto& words = StandardWords();
  EXPECT_EQ(NextWord("记", words, -1) + NextWord("转", words, 1) + NextWord("收", words, 1) +
                NextWord("现", words, 1),
            "转记付记");

  Voucher v{.id = 4, .date = "2026-11-03", .number = 3, .preparer = "", .lines = {}};
  EXPECT_TRUE(SetHeader(v, HeaderField::kDate, "2026-11-30", StandardWords(), why));
  for (auto [field, typed, said] :
       {std::tuple{HeaderField::kDate, "2026-12-01",
                   "已保存的凭证不能改到别的月份：这是 2026-11 记字第 3 号凭证，日期只能是 2026-11 "
                   "里的一天"},
        {HeaderField::kWord, "收", "已保存的凭证不能改凭证字：这是 2026-11 记字第 3 号凭证"},
        {HeaderField::kWord, "现", "凭证字“现”不是这个账套的凭证字（记、收、付、转）"},
        {HeaderField::kAttachments, "-2", "附件数“-2”不对，请输入 0 到 9999 的整数"}}) {
    EXPECT_FALSE(SetHeader(v, field, typed, StandardWords(), why)) << typed;
    EXPECT_EQ(why, said);
  }
  EXPECT_EQ(v.date + v.word + std::to_string(v.attachments), "2026-11-30记0")
      << "only the date within its month went in";
}

class DraftStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("drafts-test-" + std::to_string(getpid()));
};

TEST_F(DraftStoreTest, ADraftComesBackAsItWasAndADamagedOneIsSetAsideWithItsCause) {
  DraftStore store("postgresql://clerk:secret@server/company", folder_);
  auto ledger_of = [](const DraftStore& d) { return d.path().filename().string().substr(0, 17); };
  EXPECT_EQ(ledger_of(store),
            ledger_of(DraftStore("postgresql://clerk:other@server/company", folder_)))
      << "the password plays no part";
  EXPECT_NE(ledger_of(store), ledger_of(DraftStore("company.ledger", folder_)));
  EXPECT_FALSE(store.Load());

  Voucher v;
  v.uid = NewVoucherUid();
  v.id = 7;
  v.version = 3;
  v.date = "2026-12-06";
  v.word = "收";
  v.number = 12;
  v.attachments = 2;
  v.lines = {Line({"tab\there\\ and\nbreak", "1002.01", "", "", "", "1.5"}), Line({}),
             Line({"", "6001", "", "", "", "", "1.50"})};
  store.Save(v, /*durable=*/true);
  store.Save(v, /*durable=*/false);
  std::optional<Voucher> back = store.Load();
  ASSERT_TRUE(back);
  EXPECT_EQ(DraftText(*back), DraftText(v));
  EXPECT_EQ(back->uid.size(), 32u);
  EXPECT_EQ(back->lines[0][Column::kExplanation], "tab\there\\ and\nbreak");
  EXPECT_FALSE(store.Offer(false)) << "a window's own draft is never offered";

  std::string text = DraftText(v);
  for (std::string cut : {text.substr(0, text.size() - 4), std::string("garbage\n"),
                          text.substr(0, text.find("number")) + "number\tx\nend\n"}) {
    std::filesystem::path gone = DraftStore("postgresql://clerk:x@server/company", folder_).path();
    std::ofstream(gone) << cut;
    EXPECT_EQ(ErrorOf([&] { store.Offer(false); }), errc::kPathFileAccess);
    EXPECT_TRUE(std::filesystem::exists(gone.string() + ".damaged"));
    EXPECT_FALSE(store.Offer(false)) << "set aside, so that the form starts afresh";
  }
  store.Discard();
  EXPECT_FALSE(store.Load());
}

// How the forms name a ledger in their titles, and quote a code in their messages.
// The voucher form's logic over plain boxes (no lists), the fake data service's accounts,
// a fake keeper and drafts in the test's folder.
class VoucherEntryTest : public DraftStoreTest {
 protected:
  void SetUp() override {
    DraftStoreTest::SetUp();
    fake_.gl_data()->SetAccounts({{.FAccountID = 1L, .FNumber = "1001", .FName = "库存现金"},
                                  {.FAccountID = 2L, .FNumber = "6001", .FName = "主营业务收入"}});
    std::vector<TextBoxPtr> boxes;
    for (size_t i = 0; i < VoucherEntry::BoxKinds().size(); ++i)
      boxes.push_back(fake_.NewTextBox());
    auto write = [this](long hwnd, const std::string& text) { Windows().SetText(hwnd, text); };
    boxes_ = std::make_unique<VoucherBoxes>(Windows(), write, boxes, VoucherEntry::BoxKinds());
    entry_ = MakeEntry();
    entry_->Start("2026-12-06");
  }
  std::unique_ptr<VoucherEntry> MakeEntry() {
    PlainBoxes plain{amount_->hwnd_value, {}};
    for (long& box : plain.header) box = fake_.NewTextBox()->hwnd_value;
    auto entry = std::make_unique<VoucherEntry>(
        Windows(), *boxes_, plain, [this](long hwnd) { focused_ = hwnd; },
        [this](long hwnd, const std::string& text) { Windows().SetText(hwnd, text); });
    entry->UseKeeper(keeper_);
    entry->UseDrafts(DraftStore("company.ledger", folder_));
    return entry;
  }
  platform::WindowSystem& Windows() { return fake_.env().Windows(); }
  // Types text into the box of the current cell, then the next key goes.
  void Type(const std::string& text, FormKey then = {VK_TAB, 0}) {
    EXPECT_EQ(focused_, entry_->CurrentEditor()) << "the box of the cell has the focus";
    Windows().SetText(entry_->CurrentEditor(), text);
    entry_->Commit();
    if (then.vk || then.ch) {
      EXPECT_TRUE(entry_->Key(then));
    }
  }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) EXPECT_TRUE(entry_->Key({VK_TAB, 0}));
  }
  std::string Status() const { return boxes_->Status(); }
  // A voucher of 10.00 from 1001 to 6001, its credit as given, at the credit cell.
  void EnterTwoLines(const std::string& credit) {
    Type("收款");
    Type("1001");
    Type("10", {VK_RETURN, 0});
    Tabs(1);
    Type("收款");
    Type("6001");
    Tabs(1);
    Type(credit, {});
  }

  fakes::ScopedFakeEnvironment fake_;
  std::shared_ptr<fakes::FakeTextBox> amount_ = fake_.NewTextBox();
  std::shared_ptr<fakes::FakeVoucherKeeper> keeper_ = std::make_shared<fakes::FakeVoucherKeeper>();
  std::unique_ptr<VoucherBoxes> boxes_;
  std::unique_ptr<VoucherEntry> entry_;
  long focused_ = 0;
};

TEST_F(VoucherEntryTest, ChecksBeforeSavingNumbersTheSavedOneAndOpensItByItsNumber) {
  EXPECT_EQ(entry_->NumberText(), "（保存时编号）");
  EnterTwoLines("9");
  EXPECT_EQ(entry_->Grid().Current(), (Cell{1, Column::kCredit}));
  EXPECT_EQ(focused_, amount_->hwnd_value);
  EXPECT_EQ(entry_->Grid().Text({0, Column::kDebit}), "10.00") << "an amount left, tidied";
  EXPECT_EQ(entry_->TotalsText(), "借方合计 10.00   贷方合计 9.00   差额 1.00");
  EXPECT_FALSE(entry_->Key({0, U'x'})) << "other keys are the box's";
  EXPECT_TRUE(entry_->Key({kSaveKey, 0}));
  EXPECT_EQ(Status(), "没有保存：借贷不平衡：借方 10.00，贷方 9.00，差额 1.00");
  EXPECT_TRUE(keeper_->saved.empty());
  Type("", {0, U'='});
  EXPECT_EQ(Windows().Text(amount_->hwnd_value), "10.00") << "= balances, in the box too";
  EXPECT_TRUE(entry_->Balanced());
  EXPECT_EQ(entry_->TotalsText(), "借方合计 10.00   贷方合计 10.00");

  keeper_->refusal.emplace(VoucherRefused::Why::kChanged,
                           std::vector<Problem>{{0, "2026-12 记字第 1 号凭证已被别人修改"}});
  entry_->Save();
  EXPECT_EQ(Status(), "没有保存：2026-12 记字第 1 号凭证已被别人修改");
  EXPECT_EQ(entry_->Grid().Text({1, Column::kCredit}), "10.00") << "nothing typed is lost";

  EXPECT_TRUE(entry_->Key({0, U'\x13'}));  // Ctrl-S
  EXPECT_EQ(Status(), "已保存：记字第 1 号（2026-12），开始录入下一张凭证");
  ASSERT_EQ(keeper_->saved.size(), 1u);
  EXPECT_EQ(keeper_->saved[1].lines.size(), 2u) << "without the blank last line";
  EXPECT_EQ(entry_->Grid().Lines(), 1) << "a new voucher";
  EXPECT_EQ(focused_, entry_->Editor(Column::kExplanation));

  struct Case {
    std::string typed, status;
  } cases[] = {
      {"x", "“x”不是凭证号：请输入号码，或月份和号码，如 2026-12 3"},
      {"0", "“0”不是凭证号：请输入号码，或月份和号码，如 2026-12 3"},
      {"2", "没有找到凭证 2026-12 记字第 2 号"},
      {"2026-11 1", "没有找到凭证 2026-11 记字第 1 号"},
      {"收 1", "没有找到凭证 2026-12 收字第 1 号"},
      {" 记 2026-12 1 ", "已打开凭证 2026-12 记字第 1 号"},
  };
  for (const Case& c : cases) {
    entry_->OpenByText(c.typed);
    EXPECT_EQ(Status(), c.status) << c.typed;
  }
  EXPECT_EQ(entry_->Grid().Text({0, Column::kAccount}), "1001");
  EXPECT_EQ(Windows().Text(entry_->Editor(Column::kAccount)), "1001") << "the boxes hold line 1";
  EXPECT_EQ(entry_->NumberText(), "第 1 号");
  entry_->MoveTo({1, Column::kExplanation});
  Type("改了", {});
  entry_->OpenByText("1");
  EXPECT_STREQ(entry_->Question(), kLeaveQuestion) << "another voucher asks first";
  entry_->Dismiss();
  EXPECT_EQ(entry_->Grid().Text({1, Column::kExplanation}), "改了") << "back: nothing changes";
  entry_->Save();
  EXPECT_EQ(keeper_->saved[1].version, 2) << "saved again over itself";
  EXPECT_EQ(keeper_->saved[1].lines[1][Column::kExplanation], "改了");
}

// Each window keeps a draft of its own: a second window of the ledger never offers the
// first's, a save removes only its own. The drafts of windows gone are offered one by one;
// Esc leaves one for a later start, N sets it aside for Ctrl-D, and only a confirmed D
// deletes it.
TEST_F(VoucherEntryTest, EachWindowKeepsItsOwnDraftAndOnlyAConfirmedChoiceDeletesOne) {
  auto drafts = [&](const char* ending) {
    int n = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder_)) {
      n += file.path().extension() == ending;
    }
    return n;
  };
  Type("收款");
  EXPECT_EQ(drafts(".draft"), 1) << "kept as it is typed";
  std::unique_ptr<VoucherEntry> second = MakeEntry();
  EXPECT_FALSE(second->DraftOffered()) << "the first window lives";
  std::swap(entry_, second);
  entry_->Start("2026-12-07");
  EnterTwoLines("10");
  EXPECT_EQ(drafts(".draft"), 2);
  entry_->Save();
  EXPECT_EQ(drafts(".draft"), 1) << "the save removed its own draft only";
  entry_.reset();
  second.reset();  // the first window gone, its draft left
  EXPECT_EQ(drafts(".draft"), 1);

  entry_ = MakeEntry();
  entry_->Start("2026-12-07");
  ASSERT_TRUE(entry_->DraftOffered());
  EXPECT_STREQ(entry_->Question(), kDraftQuestion);
  EXPECT_TRUE(entry_->QuestionKey({VK_ESCAPE, 0}));
  EXPECT_FALSE(entry_->DraftOffered()) << "left for a later start";
  entry_ = nullptr;
  entry_ = MakeEntry();
  ASSERT_TRUE(entry_->DraftOffered());
  EXPECT_TRUE(entry_->QuestionKey({0, U'n'}));
  EXPECT_EQ(Status(), "草稿已放到一边：按 Ctrl-D 可以再找回");
  EXPECT_EQ(drafts(".aside"), 1);
  entry_ = nullptr;
  entry_ = MakeEntry();
  EXPECT_FALSE(entry_->DraftOffered()) << "one set aside is not offered on starting";
  entry_->Start("2026-12-07");
  EXPECT_TRUE(entry_->Key({0, kCtrlD}));
  ASSERT_STREQ(entry_->Question(), kAsideQuestion);
  for (char32_t key : {U'd', U'n', U'd'}) EXPECT_TRUE(entry_->QuestionKey({0, key}));
  ASSERT_STREQ(entry_->Question(), kDeleteDraftQuestion) << "N kept it; D asks again";
  EXPECT_TRUE(entry_->QuestionKey({VK_ESCAPE, 0}));
  EXPECT_STREQ(entry_->Question(), kAsideQuestion);
  EXPECT_TRUE(entry_->QuestionKey({0, U'y'}));
  EXPECT_EQ(entry_->Grid().Text({0, Column::kExplanation}), "收款");
  EXPECT_EQ(Status(), "已恢复上次没有保存的凭证");
  EXPECT_EQ(drafts(".draft") + drafts(".aside"), 1) << "taken as this window's own";
  entry_->OpenByText("1");
  EXPECT_STREQ(entry_->Question(), kLeaveQuestion) << "a draft is unsaved";
  entry_->Dismiss();
  EXPECT_TRUE(entry_->Key({0, kCtrlN}));
  entry_->Answer(true);
  entry_ = nullptr;
  entry_ = MakeEntry();
  EXPECT_FALSE(entry_->DraftOffered()) << "a draft given up is gone";
  EXPECT_EQ(drafts(".draft") + drafts(".aside"), 0);
}

// Gives every wait up once the fake keeper holds a save, and notes what it waited for.
class GivingUpWaiter : public ReadWaiter {
 public:
  explicit GivingUpWaiter(fakes::FakeVoucherKeeper& keeper) : keeper_(keeper) {}
  bool GivingUp() override { return false; }
  bool Wait(const PendingRead& read,
            const std::function<bool(std::chrono::milliseconds)>&) override {
    waits.push_back(read);
    keeper_.AwaitHeld();
    return false;
  }
  std::vector<PendingRead> waits;

 private:
  fakes::FakeVoucherKeeper& keeper_;
};

// A save whose wait the clerk gives up is stopped before the form goes on, whether or not it
// stored the voucher, and so is one whose answer is lost: the form says it may be stored
// and keeps the voucher; leaving asks without saying it is not saved and keeps the draft;
// F5, in that window or the next, finds it stored and stores nothing.
TEST_F(VoucherEntryTest, ASaveOfUnknownOutcomeIsFoundStoredAndNotStoredAgain) {
  using Hold = fakes::FakeVoucherKeeper::Hold;
  auto waiter = std::make_shared<GivingUpWaiter>(*keeper_);
  entry_->UseKeeper(std::make_shared<WaitedKeeper>(keeper_, waiter, "company", true));
  EnterTwoLines("10");
  const std::string given_up = "已放弃等待：不知道凭证是否已保存，按 F5 查看或重新保存";
  for (Hold hold : {Hold::kBefore, Hold::kAfter}) {
    keeper_->hold = hold;
    entry_->Save();
    EXPECT_EQ(Status(), given_up);
    EXPECT_EQ(keeper_->saved.size(), hold == Hold::kAfter ? 1u : 0u);
    EXPECT_EQ(entry_->Grid().Text({1, Column::kCredit}), "10") << "the voucher stays";
  }
  keeper_->hold = Hold::kNo;
  ASSERT_EQ(waiter->waits.size(), 2u);
  EXPECT_TRUE(waiter->waits[0].save && waiter->waits[0].server);
  entry_->OpenByText("1");
  EXPECT_STREQ(entry_->Question(), kLeaveToUnsettledQuestion);
  entry_->Dismiss();
  EXPECT_FALSE(entry_->Quit());
  EXPECT_STREQ(entry_->Question(), kLeaveUnsettledQuestion);
  entry_->Answer(false);
  EXPECT_FALSE(entry_->Quitting());
  EXPECT_FALSE(entry_->Quit());
  entry_->Answer(true);
  EXPECT_TRUE(entry_->Quitting());
  entry_ = nullptr;
  entry_ = MakeEntry();
  EXPECT_STREQ(entry_->Question(), kMaybeSavedDraftQuestion) << "never called unsaved";
  entry_->Answer(true);
  EXPECT_EQ(Status(), "已恢复上次的草稿：按 F5 查明，已保存的凭证不会再存一次");
  entry_->Save();
  EXPECT_EQ(Status(), "已保存：记字第 1 号（2026-12），开始录入下一张凭证");
  EXPECT_EQ(keeper_->saved.size(), 1u);

  EnterTwoLines("10");
  keeper_->answer_lost = true;
  entry_->Save();
  EXPECT_EQ(Status(),
            "不知道是否已保存：账套服务器没有回应；再按 F5 查明，已保存的凭证不会再存一次");
  entry_->Save();
  EXPECT_EQ(Status(), "已保存：记字第 2 号（2026-12），开始录入下一张凭证");
  EXPECT_EQ(keeper_->saved.size(), 2u);
  entry_ = nullptr;
  entry_ = MakeEntry();
  EXPECT_FALSE(entry_->DraftOffered());
}

TEST_F(VoucherEntryTest, TheHeaderIsTypedBeforeTheFirstCellAndABoxThatCannotBeIsNotLeft) {
  EXPECT_TRUE(entry_->Key({VK_TAB, 0, /*shift=*/true}));
  EXPECT_EQ(entry_->HeaderAt(), HeaderField::kAttachments);
  Type("两张", {VK_TAB, 0});
  EXPECT_EQ(Status(), "附件数“两张”不对，请输入 0 到 9999 的整数");
  EXPECT_EQ(entry_->HeaderAt(), HeaderField::kAttachments) << "not left, nothing lost";
  entry_->Save();
  EXPECT_EQ(Status(), "没有保存：附件数“两张”不对，请输入 0 到 9999 的整数");
  EXPECT_TRUE(entry_->Key({VK_ESCAPE, 0}));
  EXPECT_EQ(Windows().Text(focused_), "0") << "Esc puts back what the voucher has";
  Type("2", {VK_TAB, 0, true});
  for (long vk : {VK_DOWN, VK_DOWN, VK_UP}) EXPECT_TRUE(entry_->Key({vk, 0}));
  EXPECT_EQ(Windows().Text(focused_), "收") << "Up and Down choose among the words";
  Type("收", {VK_TAB, 0, true});
  Type("2026/11/3");
  EXPECT_EQ(Windows().Text(entry_->Editor(HeaderField::kDate)), "2026-11-03");
  Tabs(2);
  EnterTwoLines("10");
  entry_->Save();
  EXPECT_EQ(Status(), "已保存：收字第 1 号（2026-11），开始录入下一张凭证");
  EXPECT_EQ(keeper_->saved[1].attachments, 2);
  EXPECT_EQ(Windows().Text(entry_->Editor(HeaderField::kDate)), "2026-11-03")
      << "the next voucher keeps the date and word";

  entry_->OpenByText("1");
  entry_->MoveTo({1, Column::kAccount});
  EXPECT_TRUE(entry_->Key({kDeleteLineKey, 0}));
  EXPECT_EQ(entry_->Grid().Lines(), 2);
  entry_->MoveTo({0, Column::kDebit});
  EXPECT_TRUE(entry_->Key({kInsertLineKey, 0}));
  EXPECT_EQ(entry_->Grid().Current(), (Cell{0, Column::kExplanation}));
  EXPECT_EQ(entry_->Grid().Lines(), 3);
  EXPECT_TRUE(entry_->Key({0, kCtrlN}));
  EXPECT_STREQ(entry_->Question(), kNewQuestion);
  entry_->Answer(false);
  EXPECT_EQ(entry_->Grid().Text({1, Column::kExplanation}), "收款") << "nothing changes on No";
  EXPECT_TRUE(entry_->Key({kGiveUpKey, 0}));
  EXPECT_STREQ(entry_->Question(), kGiveUpQuestion);
  entry_->Answer(true);
  EXPECT_EQ(Status(), "已放弃修改，回到已保存的凭证");
  EXPECT_EQ(DraftText(entry_->Grid().voucher()),
            DraftText(VoucherGrid(keeper_->saved[1]).voucher()));
  EXPECT_TRUE(std::none_of(std::filesystem::directory_iterator(folder_), {}, [](const auto& f) {
    return f.path().extension() == ".draft";
  })) << "no draft of given-up changes";
  EXPECT_TRUE(entry_->Key({kGiveUpKey, 0}));
  EXPECT_EQ(Status(), "没有要放弃的修改");
  EXPECT_TRUE(entry_->Key({0, kCtrlN}));
  EXPECT_EQ(entry_->Question(), nullptr) << "nothing to lose: no question";
  EXPECT_EQ(entry_->NumberText(), "（保存时编号）");
}

// Typing less and the account deciding the line: an explanation's code, "..", "//", helper
// codes, Space; a dollar line at the keeper's rate and a stock line by quantity, saved with
// every figure, the preparer and the total in capitals.
TEST_F(VoucherEntryTest, TypingLessAndTheAccountDecidingTheLineFromExplanationToCapitals) {
  fake_.gl_data()->SetAccounts(
      {{.FAccountID = 3L, .FNumber = "1002.01", .FName = "工商银行", .FHelperCode = "GSYH"},
       {.FAccountID = 4L, .FNumber = "1002.02", .FName = "工商银行", .FHelperCode = "GSYH"},
       {.FAccountID = 5L, .FNumber = "1002.04", .FName = "中国银行", .FHelperCode = "ZGYH"},
       {.FAccountID = 6L, .FNumber = "1405", .FName = "库存商品", .FHelperCode = "KCSP"}});
  keeper_->kept["1002.04"] = KeptBy{"", "USD", false, ""};
  keeper_->kept["1405"] = KeptBy{"", "", true, "台"};
  fake_.gl_data()->SetCodes("CurrencySet", {{.FItemID = 2L, .FNumber = "USD", .FName = "美元"}});
  fake_.gl_data()->SetVchExps({{.FNumber = "01", .FExplanation = "收到货款"}});
  boxes_->DataChanged({nlAccount, nlCurrency, nlVchExp});
  keeper_->rates["USD"] = "7.123456";
  using enum Column;
  const VoucherGrid& grid = entry_->Grid();
  Type("01");
  Type("zgyh");
  EXPECT_EQ(grid.Text({0, kExplanation}) + " " + grid.Text({0, kAccount}), "收到货款 1002.04");
  EXPECT_EQ(grid.Current(), (Cell{0, kCurrency})) << "the cells the account opens";
  EXPECT_EQ(grid.Text({0, kCurrency}) + " " + grid.Text({0, kRate}), "USD 7.123456");
  Tabs(2);
  Type("1000.01");
  EXPECT_EQ(grid.Text({0, kDebit}), "7,123.53");
  EXPECT_TRUE(entry_->Key({0, U' '}));
  EXPECT_EQ(grid.Current(), (Cell{0, kCredit}));
  EXPECT_EQ(grid.Text({0, kDebit}) + "|" + Windows().Text(amount_->hwnd_value), "|7,123.53");
  Tabs(1);
  Type("..");
  Type("gsyh");
  EXPECT_EQ(Status(), "助记码 gsyh 有 2 个科目（1002.01、1002.02）：请选择");
  EXPECT_EQ(grid.Current(), (Cell{1, kAccount})) << "not left";
  Type("kcsp");
  Type("3");
  Type("2374.51");
  EXPECT_EQ(grid.Text({1, kExplanation}) + " " + grid.Text({1, kDebit}), "收到货款 7,123.53");
  EXPECT_EQ(entry_->CapitalsText(), "人民币大写：柒仟壹佰贰拾叁元伍角叁分");
  EXPECT_EQ(entry_->PreparerText(), "制单人：会计甲");
  entry_->Save();
  ASSERT_EQ(keeper_->saved.size(), 1u) << Status();
  const Voucher& saved = keeper_->saved[1];
  EXPECT_EQ(saved.preparer, "会计甲");
  EXPECT_EQ(saved.lines[0][kOriginal] + " " + saved.lines[0][kCredit], "1,000.01 7,123.53");
  EXPECT_EQ(saved.lines[1][kQuantity] + " " + saved.lines[1][kPrice], "3 2,374.51");
  Type("提现");
  entry_->MoveTo({1, kExplanation});
  Type("//");
  EXPECT_EQ(grid.Text({1, kExplanation}), "提现") << "the first line's";
}

// What a careful clerk's hands meet: amounts refused as typed, the keys between lines,
// Esc and F4 undone, "=" on the side that balances, a header box's text replaced, messages
// that go with their cause, and a voucher with changes left only after a question.
TEST_F(VoucherEntryTest, AmountsLinesUndoAndMessagesFollowTheClerkAndLeavingAsks) {
  EnterTwoLines("10a");
  EXPECT_EQ(Windows().Text(amount_->hwnd_value), "") << "refused at once";
  EXPECT_EQ(Status(), "贷方只能填金额：“10a”不是数字");
  Type("1", {});
  EXPECT_EQ(Status(), "") << "gone once the cell's text changes";
  Type("10000000000000", {});
  EXPECT_EQ(Status(), "贷方只能填金额：“10000000000000”金额太大，最大 9,999,999,999,999.99");
  Type("12,34");
  EXPECT_EQ(Status(), "贷方金额“12,34”千位分隔符的位置不对，请改正或按 Esc 恢复");
  EXPECT_TRUE(entry_->Key({VK_ESCAPE, 0}));
  EXPECT_EQ(Windows().Text(amount_->hwnd_value), "") << "Esc: what the cell held when entered";
  Type("10", {VK_UP, 0});
  EXPECT_EQ(entry_->Grid().Text({1, Column::kCredit}), "10.00");
  struct Move {
    FormKey key;
    Cell to;
  };
  for (auto [key, to] : {Move{{VK_DOWN, 0}, {1, Column::kCredit}},
                         {{VK_HOME, 0}, {1, Column::kExplanation}},
                         {{VK_END, 0}, {1, Column::kCredit}},
                         {{VK_HOME, 0, false, true}, {0, Column::kCredit}},
                         {{VK_END, 0, false, true}, {2, Column::kCredit}},
                         {{VK_DOWN, 0}, {2, Column::kCredit}},
                         {{VK_PRIOR, 0}, {0, Column::kCredit}},
                         {{VK_NEXT, 0}, {2, Column::kCredit}}}) {
    EXPECT_TRUE(entry_->Key(key));
    EXPECT_EQ(entry_->Grid().Current(), to) << key.vk;
  }
  entry_->MoveTo({1, Column::kDebit});
  Type("", {0, U'='});
  EXPECT_EQ(entry_->Grid().Current(), (Cell{1, Column::kCredit})) << "= where it balances";
  EXPECT_EQ(entry_->Grid().Text({1, Column::kCredit}), "10.00");
  EXPECT_EQ(entry_->Grid().Text({1, Column::kDebit}), "") << "never -10.00";

  entry_->MoveTo({0, Column::kAccount});
  EXPECT_TRUE(entry_->Key({kDeleteLineKey, 0}));
  EXPECT_EQ(Status(), "已删除第 1 行（Ctrl-Z 恢复）");
  EXPECT_TRUE(entry_->Key({0, kCtrlZ}));
  EXPECT_EQ(Status(), "已恢复第 1 行");
  EXPECT_EQ(entry_->Grid().Text({0, Column::kAccount}), "1001");
  Tabs(1);
  EXPECT_EQ(Status(), "") << "moving on clears it";

  entry_->MoveTo(HeaderField::kDate);
  EXPECT_TRUE(entry_->HeaderSelected());
  EXPECT_FALSE(entry_->Key({0, U'1'}));
  EXPECT_EQ(Windows().Text(focused_), "") << "what is typed replaces the selected text";
  Type("13-45");
  EXPECT_THAT(Status(), ::testing::StartsWith("日期“13-45”不是有效日期"));
  Type("7");
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Windows().Text(entry_->Editor(HeaderField::kDate)), "2026-12-07");

  fake_.gl_data()->SetAccounts({{.FAccountID = 2L, .FNumber = "6001", .FName = "主营业务收入"}});
  boxes_->DataChanged({nlAccount});
  entry_->Save();
  EXPECT_EQ(Status(), "没有保存：第 1 行：科目 1001 不存在") << "deleted meanwhile";
  EXPECT_TRUE(entry_->LineMarked(0) && !entry_->LineMarked(1) && entry_->Grid().Lines() == 3)
      << "the line kept, marked";
  fake_.gl_data()->SetAccounts({{.FAccountID = 1L, .FNumber = "1001", .FName = "库存现金"},
                                {.FAccountID = 2L, .FNumber = "6001", .FName = "主营业务收入"}});
  boxes_->DataChanged({nlAccount});
  EXPECT_FALSE(entry_->Quit()) << "changes: a question first";
  EXPECT_STREQ(entry_->Question(), kLeaveQuestion);
  entry_->Dismiss();
  EXPECT_FALSE(entry_->Question() || entry_->Quitting()) << "back to the voucher";
  EXPECT_FALSE(entry_->Quit());
  entry_->Answer(true);
  EXPECT_TRUE(entry_->Quitting() && !entry_->LineMarked(0)) << "saved, then left";
  ASSERT_EQ(keeper_->saved.size(), 1u);
  EXPECT_EQ(keeper_->saved[1].date, "2026-12-07");

  entry_ = MakeEntry();
  entry_->Start("2026-12-08");
  Type("别的");
  entry_->OpenByText("1");
  entry_->Answer(false);
  EXPECT_EQ(Status(), "已打开凭证 2026-12 记字第 1 号") << "the changes given up, the other opened";
  EXPECT_FALSE(DraftStore("company.ledger", folder_).Load());
  EXPECT_TRUE(entry_->Quit());
}

// Around the voucher, over a ledger file: Ctrl-PgUp and Ctrl-PgDn (with Shift the ends) go
// through the month's saved vouchers, the list filters and opens them, Ctrl-K voids and
// Ctrl-R deletes after a question (refused over changes, another's change or a voucher not
// the last), and a template gives a new voucher its lines without amounts.
TEST_F(VoucherEntryTest, TheFormGoesThroughTheMonthVoidsDeletesAndUsesTemplates) {
  const std::string ledger = (folder_ / "around.ledger").string();
  std::filesystem::copy_file(GLNAMELIST_SAMPLE_LEDGER, ledger);
  VoucherStore store(ledger);
  for (auto [date, word] : {std::pair{"2026-05-03", "转"},
                            {"2026-05-01", "记"},
                            {"2026-05-02", "记"},
                            {"2026-04-30", "记"}}) {
    Voucher v;
    v.date = date;
    v.word = word;
    for (const char* side : {"debit", "credit"}) {
      VoucherLine& l = v.lines.emplace_back();
      l[Column::kExplanation] = side;
      l[Column::kAccount] = side[0] == 'd' ? "1001" : "1002.01";
      l[side[0] == 'd' ? Column::kDebit : Column::kCredit] = "5.00";
    }
    store.Save(v);
  }
  entry_->UseKeeper(std::make_shared<LedgerKeeper>(ledger));
  entry_->Start("2026-05-20");
  auto shown = [&] { return entry_->Grid().voucher().word + entry_->NumberText(); };
  auto browse = [&](FormKey key) {
    EXPECT_TRUE(entry_->Key(key));
    return shown();
  };
  const FormKey back{VK_PRIOR, 0, false, true}, on{VK_NEXT, 0, false, true};
  EXPECT_EQ(browse(on), "记（保存时编号）");
  EXPECT_EQ(Status(), "已是本月最后一张凭证");
  EXPECT_EQ(browse(back), "转第 1 号") << "from a new voucher, the month's last";
  EXPECT_EQ(browse(back), "记第 2 号");
  EXPECT_EQ(browse({VK_PRIOR, 0, true, true}), "记第 1 号");
  EXPECT_EQ(browse(back), "记第 1 号");
  EXPECT_EQ(Status(), "已是本月第一张凭证") << "April's is not of the month";
  EXPECT_EQ(browse({VK_NEXT, 0, true, true}), "转第 1 号");
  EXPECT_FALSE(entry_->ListVouchers("¥abc"));
  EXPECT_EQ(entry_->ListVouchers("记 1~5")->size(), 2u);
  std::vector<VoucherSummary> listed = *entry_->ListVouchers("05-02 1002.01 ¥5");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(SummaryText(listed[0]), "2026-05-02  记    2              5.00  debit");
  entry_->OpenListed(listed[0]);
  EXPECT_EQ(shown(), "记第 2 号");

  entry_->MoveTo({0, Column::kExplanation});
  Type("changed", {0, kVoidKey});
  EXPECT_EQ(Status(),
            "这张凭证有没有保存的修改，不能作废：请先保存（F5 / Ctrl-S），或放弃修改（F7）");
  entry_->OpenByText("记 1");
  entry_->Answer(false);  // the change given up
  EXPECT_TRUE(entry_->Key({0, kDeleteKey}));
  entry_->Answer(true);
  EXPECT_THAT(Status(), ::testing::HasSubstr("不是记字最后一张（最后是第 2 号），不能删除"));
  EXPECT_TRUE(entry_->Key({0, kVoidKey}));
  EXPECT_STREQ(entry_->Question(), kVoidQuestion);
  entry_->Answer(true);
  EXPECT_EQ(shown(), "记第 1 号（作废）");
  EXPECT_EQ(ListTotalText(*entry_->ListVouchers("")), "3 张凭证，合计 10.00（作废的 1 张不计）");
  entry_->OpenByText("转 1");
  entry_->OpenByText("记 1");
  EXPECT_EQ(Status(), "已打开凭证 2026-05 记字第 1 号（已作废）");
  entry_->OpenByText("记 2");
  Voucher theirs = *store.Open("记", "2026-05", 2);
  store.Save(theirs);
  EXPECT_TRUE(entry_->Key({0, kVoidKey}));
  entry_->Answer(true);
  EXPECT_THAT(Status(),
              ::testing::HasSubstr("没有作废：2026-05 记字第 2 号凭证在你打开以后已被别人修改"));
  entry_->OpenByText("记 2");
  EXPECT_TRUE(entry_->Key({0, kDeleteKey}));
  EXPECT_STREQ(entry_->Question(), kDeleteQuestion);
  entry_->Answer(true);
  EXPECT_EQ(Status(), "已删除：记字第 2 号（2026-05）");
  EXPECT_EQ(shown(), "记（保存时编号）");

  entry_->OpenByText("转 1");
  entry_->SaveTemplate("付款");
  EXPECT_EQ(Status(), "已存为模板“付款”");
  EXPECT_EQ(entry_->TemplatePrompt(false), "用模板（已有：付款）：");
  entry_->FromTemplate("付款");
  EXPECT_EQ(shown(), "转（保存时编号）");
  EXPECT_EQ(entry_->Grid().Text({1, Column::kAccount}), "1002.01");
  EXPECT_EQ(entry_->Grid().Text({0, Column::kDebit}), "") << "no amounts";
  entry_->FromTemplate("付款");
  EXPECT_THAT(Status(), ::testing::HasSubstr("正在录入的凭证还没有保存"));
}

TEST(FormWordsTest, ALedgerByItsFileOrDatabaseNameALongCodeByItsEnds) {
  for (auto [location, name] : {std::pair{"build/dev/sample.ledger", "sample"},
                                {"postgresql://clerk@server/company", "company"},
                                {"postgres://clerk:***@server:5432/books?sslmode=require", "books"},
                                {"host=/tmp/pg user=clerk dbname=ledger", "ledger"}}) {
    EXPECT_EQ(LedgerName(location), name) << location;
  }
  EXPECT_EQ(QuotedCode(std::string(24, '9')), std::string(24, '9'));
  EXPECT_EQ(QuotedCode("一二三四五六七八九十" + std::string(5, '.') + "甲乙丙丁戊己庚辛壬癸"),
            "一二三四五六七八九十…甲乙丙丁戊己庚辛壬癸");
}

}  // namespace
}  // namespace glnamelist::voucher
