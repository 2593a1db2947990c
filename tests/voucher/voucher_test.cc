// The voucher as the forms enter it: amounts read exactly, the checks before saving, and
// the draft that keeps a voucher being entered.
#include "apps/voucher/voucher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "apps/voucher/code_messages.h"
#include "apps/voucher/draft_store.h"
#include "apps/voucher/money.h"
#include "apps/voucher/open_ledger.h"
#include "apps/voucher/voucher_grid.h"
#include "contracts/list_kinds.h"
#include "tests/fakes/error_of.h"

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
  for (Refused r : std::initializer_list<Refused>{{"1.234", "最多两位小数"},
                                                  {"12,34", "千位分隔符的位置不对"},
                                                  {"1234,567", "千位分隔符的位置不对"},
                                                  {",123", "千位分隔符的位置不对"},
                                                  {"1,2345", "千位分隔符的位置不对"},
                                                  {"abc", "不是数字"},
                                                  {"1.2.3", "不是数字"},
                                                  {"-", "不是数字"},
                                                  {"1e5", "不是数字"},
                                                  {"10000000000000", "金额太大"}}) {
    std::string why;
    EXPECT_FALSE(Money::Parse(r.typed, &why)) << r.typed;
    EXPECT_EQ(why, r.why) << r.typed;
  }
  EXPECT_EQ(*Money::Parse("0.10") + *Money::Parse("0.20"), *Money::Parse("0.30"));
  EXPECT_EQ(Money::FromCents(9999999999999).Text(), "99,999,999,999.99");
  EXPECT_EQ(Money::FromCents(-123456).Text(), "-1,234.56");
  EXPECT_EQ(Money::FromCents(5).Text(), "0.05");
  EXPECT_EQ(Money::FromCents(100000).Text(), "1,000.00");
}

// A ledger of a bank account (detail), its parent, a customer class with one item, RMB.
NamedEntry LookIn(long kind, const std::string& code, long class_id) {
  static const std::map<std::pair<long, std::string>, NamedEntry> entries = {
      {{nlAccount, "1002"}, {true, false, 2, "银行存款"}},
      {{nlAccount, "1002.01"}, {true, true, 3, "工商银行"}},
      {{nlAccount, "6001"}, {true, true, 9, "主营业务收入"}},
      {{nlItemClass, "001"}, {true, true, 1, "客户"}},
      {{nlItem, "01"}, {true, true, 11, "北京公司"}},
      {{nlCurrency, "RMB"}, {true, true, 1, "人民币"}}};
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
  for (const Problem& p : Check(v, LookIn)) out.push_back(p.Message());
  return out;
}

TEST(VoucherCheckTest, ABalancedVoucherOfDetailAccountsPassesBlankLinesAside) {
  Voucher v;
  v.date = "2024-02-29";
  v.lines = {Line({"收到货款", "1002.01", "001", "01", "RMB", "100.10"}), Line({}),
             Line({"收到货款", "6001", "", "", "", "", "100.1"}), Line({" ", " "})};
  EXPECT_THAT(Messages(v), ElementsAre());
  Totals t = TotalsOf(v);
  EXPECT_EQ(t.debit.cents(), 10010);
  EXPECT_TRUE(t.Balanced());
}

TEST(VoucherCheckTest, EveryProblemNamesItsLine) {
  Voucher v;
  v.date = "2023-02-29";
  v.lines = {Line({"", "1002", "", "", "", "10"}), Line({"", "1009", "001", "", "USD", "1.234"}),
             Line({"", "6001", "", "02", "", "5", "5"}), Line({"", "", "002", "01"}),
             Line({"", "6001", "001", "99", "", "0", ""})};
  EXPECT_THAT(Messages(v),
              ElementsAre("日期 2023-02-29 不是有效日期", "第 1 行：科目 1002 不是明细科目",
                          "第 2 行：科目 1009 不存在", "第 2 行：核算类别 001 没有核算项目",
                          "第 2 行：币别 USD 不存在", "第 2 行：借方金额 1.234 最多两位小数",
                          "第 3 行：核算项目 02 没有核算类别",
                          "第 3 行：一行只能有借方或贷方金额，不能两方都有", "第 4 行：没有科目",
                          "第 4 行：核算类别 002 不存在", "第 4 行：没有金额",
                          "第 5 行：核算项目 99 不在核算类别 001 中", "第 5 行：没有金额",
                          "借贷不平衡：借方 15.00，贷方 5.00，差额 10.00"));
  v.lines.resize(1);
  v.date = "2024-12-31";
  EXPECT_THAT(Messages(v), ElementsAre("第 1 行：科目 1002 不是明细科目", "凭证至少要有两行分录",
                                       "借贷不平衡：借方 10.00，贷方 0.00，差额 10.00"));
}

TEST(VoucherGridTest, EnterGoesAlongTheLineThenToTheNextAndEqualsBalances) {
  VoucherGrid grid;
  EXPECT_EQ(grid.Lines(), 1);
  grid.SetText(grid.Current(), "提现");
  EXPECT_EQ(grid.Lines(), 2) << "writing into the blank line adds the next";
  for (int i = 0; i < 6; ++i) grid.Next();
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
  EXPECT_EQ(grid.CurrentText(), "-500.00") << "what balances on this side";
  EXPECT_EQ(grid.Text({1, Column::kDebit}), "") << "one side per line";
  grid.MoveTo({2, Column::kCredit});
  grid.Next();
  EXPECT_EQ(grid.Current(), (Cell{2, Column::kCredit})) << "nothing past the blank last line";
  grid.MoveTo({0, Column::kAccount});
  grid.DeleteLine();
  EXPECT_EQ(grid.Lines(), 2);
  EXPECT_EQ(grid.Text({0, Column::kCredit}), "-500.00");
  EXPECT_STREQ(ColumnTitle(Column::kItem), "核算项目");
  EXPECT_EQ(ColumnListKind(Column::kItem), nlItem);
  EXPECT_EQ(ColumnListKind(Column::kDebit), 0);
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
  EXPECT_EQ(store.path(), DraftStore("postgresql://clerk:other@server/company", folder_).path())
      << "the password plays no part";
  EXPECT_NE(store.path(), DraftStore("company.ledger", folder_).path());
  EXPECT_FALSE(store.Load());

  Voucher v;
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
  EXPECT_EQ(back->lines[0][Column::kExplanation], "tab\there\\ and\nbreak");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
      << "no temporary file stays";

  std::string text = DraftText(v);
  for (std::string cut : {text.substr(0, text.size() - 4), std::string("garbage\n"),
                          text.substr(0, text.find("number")) + "number\tx\nend\n"}) {
    std::ofstream(store.path()) << cut;
    EXPECT_EQ(ErrorOf([&] { store.Load(); }), errc::kPathFileAccess);
    std::filesystem::path aside = store.path();
    aside += ".damaged";
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_FALSE(store.Load()) << "set aside, so that the form starts afresh";
  }
  store.Save(v, false);
  store.Discard();
  EXPECT_FALSE(store.Load());
}

// How the forms name a ledger in their titles, and quote a code in their messages.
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
