// Reading data/demo/office.toml and employees.toml into a DemoCompany.
#include <algorithm>
#include <iterator>
#include <set>

#include "demo_company.h"
#include "forms/dates.h"

namespace {

// The three limits bound the loops below as well as the tests. When a list is too long, a problem
// is recorded and only its first entries up to the limit are read. The messages spell the numbers
// 10 and 12 out, so a changed limit needs its message changed too.
constexpr size_t kCodeLimit = 10;      // excluded deductions of an earnings code
constexpr size_t kBenefits1Limit = 10;
constexpr size_t kBenefits2Limit = 12;

// Turns the two TOML documents into one DemoCompany, one reader object per document, both filling
// the same office. read_office has to run before read_employees, because an employee's department
// and salesperson are looked up in what the first run stored. A fault does not stop the reading:
// it goes to source_ as a problem, the faulty entry is usually kept with what could be read, and
// the next one follows, so that one run can report many faults. read_demo_company then decides
// from the number of problems whether the result counts.
class DemoReader {
 public:
  DemoReader(SourceReader& source, DemoCompany* office) : source_(source), office_(office) {}

  void read_office();
  void read_employees();

 private:
  bool date(const toml::table& table, std::string_view key, const std::string& where,
            int32_t* day, bool required = true);
  bool money(const toml::table& table, std::string_view key, const std::string& where,
             double* value, bool required = false);
  bool small(const toml::table& table, std::string_view key, const std::string& where,
             int64_t maximum, uint8_t* value);
  int earnings_named(const toml::node* node, const std::string& where, std::string_view key);
  int deduction_named(const toml::node* node, const std::string& where, std::string_view key);
  template <class Read>
  void each_table(const toml::table& root, std::string_view key, bool required, Read read);

  void read_defaults(const toml::table& table);
  void read_withholding(const toml::table& table);
  void read_earnings(const toml::table& table, const std::string& where);
  void read_deduction(const toml::table& table, const std::string& where);
  void read_employee(const toml::table& table, const std::string& where);

  // Neither the source nor the office belongs to the reader; both must outlive it.
  SourceReader& source_;
  DemoCompany* office_;
};

// Stores the day number, or 0 when the key is absent or its text is no date, so 0 can stand for
// "no date" in the office. The result is true for an absent optional key; a caller that must tell
// absent from present looks at the day or at the table.
bool DemoReader::date(const toml::table& table, std::string_view key, const std::string& where,
                      int32_t* day, bool required) {
  std::string text;
  *day = 0;
  if (!source_.text(table, key, where, 8, &text, required)) return false;
  if (table.get(key) == nullptr) return true;
  // parse_date is asked only about texts of exactly eight characters: "1/5/95" has six, so value
  // stays 0 and the problem below is recorded.
  const int32_t value = text.size() == 8 ? parse_date(text.c_str()) : 0;
  // The day is written back with format_date and compared with the source, so a text that
  // parse_date takes but format_date would write differently is refused too, and one day has one
  // spelling.
  if (value <= 0 || text != format_date(value)) {
    source_.problem(table.get(key), where, key,
                    "\"" + text + "\" is not a date written MM/DD/YY (or MM.DD.YY for the years 2000 to 2099)");
    return false;
  }
  *day = value;
  return true;
}

// Reads a number and refuses one below 0; exactly 0 passes. A refused amount is still in *value,
// so callers that ignore the result rely on the recorded problem. Amounts that may be negative,
// such as an account's balance, are read with source_.number directly.
bool DemoReader::money(const toml::table& table, std::string_view key, const std::string& where,
                       double* value, bool required) {
  if (!source_.number(table, key, where, value, required)) return false;
  if (*value < 0) {
    source_.problem(table.get(key), where, key, "an amount here is 0 or more");
    return false;
  }
  return true;
}

// Reads an optional integer from 0 to maximum into a byte. maximum must not exceed 255, or the
// cast would drop the high bits; the callers pass 1, 2, 5 and 255. n starts at 0, which is what
// gets stored when integer leaves it alone.
bool DemoReader::small(const toml::table& table, std::string_view key, const std::string& where,
                       int64_t maximum, uint8_t* value) {
  int64_t n = 0;
  const bool ok = source_.integer(table, key, where, 0, maximum, &n, false);
  *value = static_cast<uint8_t>(n);
  return ok;
}

// Translates a description into the code's number, counted from 1. A null node, a node that is not
// a string and an unknown description all record a problem and give 0, which is no code's number.
// It can find only codes already in office_->earnings, hence the order in read_office.
int DemoReader::earnings_named(const toml::node* node, const std::string& where,
                               std::string_view key) {
  const auto* text = node != nullptr ? node->as_string() : nullptr;
  const int code = text != nullptr ? office_->earnings_code(text->get()) : 0;
  if (code == 0) {
    source_.problem(node, where, key,
                    text == nullptr ? std::string("the description of an earnings code is needed here")
                                    : "there is no earnings code \"" + text->get() + "\"");
  }
  return code;
}

// Works as earnings_named does, over the deduction codes. Callers treat the 0 differently: an
// excluded deduction is dropped, while an entry of benefit list 1 is kept with deduction 0, its
// problem being recorded.
int DemoReader::deduction_named(const toml::node* node, const std::string& where,
                                std::string_view key) {
  const auto* text = node != nullptr ? node->as_string() : nullptr;
  const int code = text != nullptr ? office_->deduction_code(text->get()) : 0;
  if (code == 0) {
    source_.problem(node, where, key,
                    text == nullptr ? std::string("the description of a deduction code is needed here")
                                    : "there is no deduction code \"" + text->get() + "\"");
  }
  return code;
}

// Calls read(table, where) for each element of the array that is a table, in source order. where
// names the element for messages and is handed on to every check inside it. Without the array
// nothing is called, and for an element that table_at gives no table for, read is skipped.
template <class Read>
void DemoReader::each_table(const toml::table& root, std::string_view key, bool required,
                            Read read) {
  const toml::array* array = source_.array(root, key, "", required);
  if (array == nullptr) return;
  for (size_t i = 0; i < array->size(); ++i) {
    const std::string where = SourceReader::element(std::string(key), i);
    const toml::table* table = source_.table_at(*array, i, where);
    if (table != nullptr) read(*table, where);
  }
}

void DemoReader::read_defaults(const toml::table& t) {
  const std::string w = "defaults";
  DemoDefaults& d = office_->defaults;
  source_.text(t, "federal_id", w, 20, &d.federal_id);
  source_.text(t, "state_id", w, 20, &d.state_id);
  source_.text(t, "local_id", w, 20, &d.local_id);
  char frequency = 'S';
  source_.letter(t, "pay_frequency", w, "WBSM", &frequency);
  d.pay_frequency = std::string(1, frequency);
  if (const toml::table* decimals = source_.table(t, "decimals", w)) {
    const std::string dw = SourceReader::join(w, "decimals");
    const char* names[] = {"class_1", "class_2", "class_3", "class_5"};
    // The slot in decimals is the position in names, not the class number less one: there is no
    // class_4, so class_5 goes into slot 3. n starts at 2 for each class, and the range 0 to 4
    // keeps the cast exact.
    for (size_t i = 0; i < 4; ++i) {
      int64_t n = 2;
      source_.integer(*decimals, names[i], dw, 0, 4, &n);
      d.decimals[i] = static_cast<uint8_t>(n);
    }
    source_.check_keys(*decimals, dw, {"class_1", "class_2", "class_3", "class_5"});
  }
  small(t, "hours_format", w, 1, &d.hours_format);
  money(t, "standard_hours", w, &d.standard_hours, true);
  money(t, "minimum_hourly_rate", w, &d.minimum_hourly_rate, true);
  money(t, "overtime_factor", w, &d.overtime_factor, true);
  source_.text(t, "ledger_company", w, 2, &d.ledger_company, false, "00");
  source_.text(t, "ledger_payroll_account", w, 7, &d.ledger_payroll_account, false);
  source_.text(t, "receivables_company", w, 2, &d.receivables_company, false, "00");
  char c = 'N';
  source_.letter(t, "notice_switch", w, "YN ", &c, false, 'N');
  d.notice_switch = std::string(1, c);
  source_.letter(t, "notice_flag", w, "YN ", &c, false, 'N');
  d.notice_flag = std::string(1, c);

  // An entry here is a table with a deduction and its flags, whereas benefit list 2 below is a
  // plain list of descriptions. Both refer to codes by description, so read_defaults must run
  // after the earnings and deductions are stored.
  if (const toml::array* list = source_.array(t, "benefits_1", w, false)) {
    const std::string lw = SourceReader::join(w, "benefits_1");
    if (list->size() > kBenefits1Limit) {
      source_.problem(list, w, "benefits_1", "benefit list 1 holds at most 10 deductions");
    }
    for (size_t i = 0; i < list->size() && i < kBenefits1Limit; ++i) {
      const std::string ew = SourceReader::element(lw, i);
      const toml::table* entry = source_.table_at(*list, i, lw);
      if (entry == nullptr) continue;
      DemoBenefit benefit;
      benefit.deduction = deduction_named(entry->get("deduction"), ew, "deduction");
      if (const toml::array* flags = source_.array(*entry, "flags", ew)) {
        for (const toml::node& flag : *flags) {
          const auto* bit = flag.as_integer();
          if (bit == nullptr || bit->get() < 0 || bit->get() > 7) {
            source_.problem(&flag, ew, "flags", "the flags are numbered 0 to 7");
            continue;
          }
          // Each number sets the bit of that position: flags [0, 3] give 1 | 8 = 9. A number given
          // twice changes nothing, and the test above keeps the shift inside the byte.
          benefit.flags = static_cast<uint8_t>(benefit.flags | (1u << bit->get()));
        }
      }
      source_.check_keys(*entry, ew, {"deduction", "flags"});
      d.benefits_1.push_back(benefit);
    }
  }
  if (const toml::array* list = source_.array(t, "benefits_2", w, false)) {
    if (list->size() > kBenefits2Limit) {
      source_.problem(list, w, "benefits_2", "benefit list 2 holds at most 12 earnings codes");
    }
    for (size_t i = 0; i < list->size() && i < kBenefits2Limit; ++i) {
      // The description becomes an earnings code number, in the order of the source. An unknown
      // one is left out, so the stored list holds no zeros.
      const int code = earnings_named(list->get(i), w, SourceReader::element("benefits_2", i));
      if (code != 0) d.benefits_2.push_back(code);
    }
  }
  // This list repeats the keys read above, so a key added to the reading has to be added here as
  // well. The same holds for the other check_keys calls.
  source_.check_keys(t, w,
                     {"federal_id", "state_id", "local_id", "pay_frequency", "decimals",
                      "hours_format", "standard_hours", "minimum_hourly_rate", "overtime_factor",
                      "ledger_company", "ledger_payroll_account", "receivables_company",
                      "notice_switch", "notice_flag", "benefits_1", "benefits_2"});
}

void DemoReader::read_withholding(const toml::table& t) {
  const std::string w = "withholding";
  money(t, "allowance", w, &office_->withholding.allowance, true);
  // Reads one bracket table; single and married share it so that both follow the same rules.
  const auto brackets = [&](std::string_view key, std::vector<DemoBracket>* out) {
    const toml::array* list = source_.array(t, key, w);
    if (list == nullptr) return;
    const std::string lw = SourceReader::join(w, key);
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string ew = SourceReader::element(lw, i);
      const toml::table* entry = source_.table_at(*list, i, lw);
      if (entry == nullptr) continue;
      DemoBracket bracket;
      money(*entry, "over", ew, &bracket.over, true);
      money(*entry, "percent", ew, &bracket.percent, true);
      // The starts must rise strictly: with 0, 500, 500 the third bracket is reported. The
      // comparison is with the last bracket stored, which may itself have been reported, since a
      // bracket is appended either way. The first has nothing to be compared with and may start at
      // any amount from 0 up.
      if (!out->empty() && bracket.over <= out->back().over) {
        source_.problem(entry->get("over"), ew, "over",
                        "the brackets go up: each starts above the one before");
      }
      source_.check_keys(*entry, ew, {"over", "percent"});
      out->push_back(bracket);
    }
  };
  brackets("single", &office_->withholding.single);
  brackets("married", &office_->withholding.married);
  source_.check_keys(t, w, {"allowance", "single", "married"});
}

// Appends the code even when it had problems, because a code's number is its position in
// office_->earnings, and read_office later pairs the source's elements with the stored codes by
// that position. The "excluded" list is not read here: it names deduction codes, which are read
// afterwards. For that reason the check of the keys is left to read_office too.
void DemoReader::read_earnings(const toml::table& t, const std::string& w) {
  DemoEarningsCode code;
  source_.text(t, "description", w, 20, &code.description);
  // The role is looked up only when text could read it, so a faulty one is not reported twice. The
  // message lists the roles by hand and has to follow kEarningsRoles.
  if (source_.text(t, "role", w, 20, &code.role) &&
      std::none_of(std::begin(kEarningsRoles), std::end(kEarningsRoles),
                   [&](const char* role) { return code.role == role; })) {
    source_.problem(t.get("role"), w, "role",
                    "\"" + code.role + "\" is not one of regular, overtime, double_time, holiday, "
                    "vacation, sick, commission, bonus, vehicle, driver, contract");
  }
  source_.text(t, "account", w, 7, &code.account);
  small(t, "state", w, 255, &code.state);
  small(t, "local", w, 255, &code.local);
  small(t, "premium", w, 2, &code.premium);
  source_.boolean(t, "minimum_rate_test", w, &code.minimum_rate_test, false);
  office_->earnings.push_back(code);
}

void DemoReader::read_deduction(const toml::table& t, const std::string& w) {
  DemoDeductionCode code;
  source_.text(t, "description", w, 20, &code.description);
  small(t, "type", w, 5, &code.type);
  // The type has to be read before this point, since a role is accepted only together with
  // kDeductionOther. The test on the table skips an absent role, which is optional; a role on a
  // deduction of another type is reported even when its name is known.
  if (source_.text(t, "role", w, 20, &code.role, false) && t.get("role") != nullptr) {
    const bool known = std::any_of(std::begin(kDeductionRoles), std::end(kDeductionRoles),
                                   [&](const char* role) { return code.role == role; });
    if (!known || code.type != kDeductionOther) {
      source_.problem(t.get("role"), w, "role",
                      "a deduction of type 5 has the role deferral, health or uniform; others have none");
    }
  }
  small(t, "state", w, 255, &code.state);
  small(t, "local", w, 255, &code.local);
  source_.letter(t, "calculation", w, "PA", &code.calculation);
  // Read with source_.number, not money, so a rate below 0 is not refused here.
  source_.number(t, "rate", w, &code.rate, false);
  money(t, "wage_limit", w, &code.wage_limit);
  source_.text(t, "account", w, 7, &code.account);
  source_.check_keys(t, w,
                     {"description", "role", "type", "state", "local", "calculation", "rate",
                      "wage_limit", "account"});
  office_->deductions.push_back(code);
}

// Reads the sections in the order in which they depend on each other, not the order of the source,
// since each is fetched from the root by its key: codes before the defaults that name them,
// compensation classes before departments, and the chart of accounts before the test of the
// payroll account at the end. A section moved up past what it looks up would report names that
// exist as unknown.
void DemoReader::read_office() {
  const toml::table& root = source_.root();
  date(root, "as_of", "", &office_->as_of);
  int64_t first_check = 1;
  source_.integer(root, "first_check", "", 1, 99999999, &first_check);
  office_->first_check = static_cast<int32_t>(first_check);
  if (const toml::array* holidays = source_.array(root, "holidays", "", false)) {
    for (size_t i = 0; i < holidays->size(); ++i) {
      const toml::node* node = holidays->get(i);
      const auto* text = node->as_string();
      // The elements are bare strings without a key of their own, so date() cannot be used; its
      // length and write-back tests are repeated here.
      const int32_t day = text != nullptr && text->get().size() == 8 ? parse_date(text->get().c_str()) : 0;
      // The order of the two tests matters: an element that is no string leaves text null and day
      // 0, and the first test then keeps text from being followed. A refused holiday is left out
      // of the list.
      if (day <= 0 || text->get() != format_date(day)) {
        source_.problem(node, "", SourceReader::element("holidays", i), "a date MM/DD/YY is needed here");
        continue;
      }
      office_->holidays.push_back(day);
    }
  }

  // The codes first: the defaults and the other codes name them.
  each_table(root, "earnings", true,
             [&](const toml::table& t, const std::string& w) { read_earnings(t, w); });
  each_table(root, "deductions", true,
             [&](const toml::table& t, const std::string& w) { read_deduction(t, w); });
  // Excluded deductions name deduction codes, which are all known now.
  if (const toml::array* earnings = root.get_as<toml::array>("earnings")) {
    // Element i of the source belongs to stored code i. The second bound keeps the index inside
    // office_->earnings when fewer codes were stored than the array has elements.
    for (size_t i = 0; i < earnings->size() && i < office_->earnings.size(); ++i) {
      const toml::table* t = earnings->get(i)->as_table();
      if (t == nullptr) continue;
      const std::string w = SourceReader::element("earnings", i);
      if (const toml::array* excluded = source_.array(*t, "excluded", w, false)) {
        if (excluded->size() > kCodeLimit) {
          source_.problem(excluded, w, "excluded", "at most 10 deduction codes can be excluded");
        }
        for (size_t k = 0; k < excluded->size() && k < kCodeLimit; ++k) {
          const int code = deduction_named(excluded->get(k), w, SourceReader::element("excluded", k));
          // Stored as a number counted from 1, as deduction_code gives it, so excluding the second
          // deduction stores 2.
          if (code != 0) office_->earnings[i].excluded.push_back(code);
        }
      }
      source_.check_keys(*t, w,
                         {"description", "role", "account", "state", "local", "premium",
                          "minimum_rate_test", "excluded"});
    }
  }
  if (const toml::table* defaults = source_.table(root, "defaults", "")) read_defaults(*defaults);
  if (const toml::table* withholding = source_.table(root, "withholding", "")) {
    read_withholding(*withholding);
  }

  // The classes may be absent, but they have to be read before the departments, which look their
  // class up among them.
  each_table(root, "compensation_classes", false, [&](const toml::table& t, const std::string& w) {
    DemoCompensationClass c;
    source_.text(t, "code", w, 4, &c.code);
    source_.text(t, "description", w, 20, &c.description);
    money(t, "rate", w, &c.rate, true);
    source_.check_keys(t, w, {"code", "description", "rate"});
    office_->classes.push_back(c);
  });
  each_table(root, "departments", true, [&](const toml::table& t, const std::string& w) {
    DemoDepartment d;
    source_.text(t, "code", w, 4, &d.code);
    source_.text(t, "description", w, 20, &d.description);
    source_.text(t, "account", w, 7, &d.account);
    source_.text(t, "compensation_class", w, 4, &d.compensation_class);
    const bool known = std::any_of(office_->classes.begin(), office_->classes.end(),
                                   [&](const DemoCompensationClass& c) { return c.code == d.compensation_class; });
    // An absent key is left to the text call above; this problem is only for a class that was
    // given and not found.
    if (!known && t.get("compensation_class") != nullptr) {
      source_.problem(t.get("compensation_class"), w, "compensation_class",
                      "there is no compensation class \"" + d.compensation_class + "\"");
    }
    source_.check_keys(t, w, {"code", "description", "account", "compensation_class"});
    office_->departments.push_back(d);
  });
  each_table(root, "jobs", false, [&](const toml::table& t, const std::string& w) {
    DemoJob job;
    source_.text(t, "number", w, 6, &job.number);
    source_.text(t, "description", w, 20, &job.description);
    source_.text(t, "account", w, 7, &job.account);
    // Reads running totals for the month, the quarter and the year. With a wrong count nothing is
    // stored and the job keeps its initial values, as the positions would have no certain meaning.
    const auto three = [&](std::string_view key, std::array<double, kPeriods>* out) {
      const toml::array* list = source_.array(t, key, w);
      if (list == nullptr) return;
      if (list->size() != kPeriods) {
        source_.problem(list, w, key, "three numbers are needed: the month, the quarter, the year");
        return;
      }
      for (size_t p = 0; p < kPeriods; ++p) (*out)[p] = list->get(p)->value_or(0.0);
      // The totals contain each other, so they may not fall: 160, 480, 1900 passes, while 160,
      // 120, 1900 is reported because the month exceeds the quarter. Equal totals pass, as in the
      // first month of a year.
      if ((*out)[kMonth] > (*out)[kQuarter] || (*out)[kQuarter] > (*out)[kYear]) {
        source_.problem(list, w, key, "the month is part of the quarter and the quarter of the year");
      }
    };
    three("hours", &job.hours);
    three("amounts", &job.amounts);
    source_.check_keys(t, w, {"number", "description", "account", "hours", "amounts"});
    office_->jobs.push_back(job);
  });
  each_table(root, "accounts", true, [&](const toml::table& t, const std::string& w) {
    DemoAccount account;
    source_.text(t, "number", w, 7, &account.number);
    source_.text(t, "description", w, 30, &account.description);
    char type = 'A';
    source_.letter(t, "type", w, "ALCIE", &type);
    account.type = std::string(1, type);
    // Kept apart from the balance itself, so that an account given a balance of 0 can be told from
    // one given none.
    account.has_balance = t.get("balance") != nullptr;
    source_.number(t, "balance", w, &account.balance, false);
    source_.check_keys(t, w, {"number", "description", "type", "balance"});
    office_->accounts.push_back(account);
  });
  each_table(root, "salespeople", false, [&](const toml::table& t, const std::string& w) {
    DemoSalesperson person;
    source_.text(t, "code", w, 4, &person.code);
    source_.text(t, "name", w, 25, &person.name);
    source_.number(t, "balance", w, &person.balance, false);
    const toml::array* receipts = source_.array(t, "receipts", w);
    if (receipts != nullptr) {
      // Anything but two amounts leaves both receipts fields as they were initialised, and the
      // salesperson is still stored, so the positions employees refer to do not shift.
      if (receipts->size() != 2) {
        source_.problem(receipts, w, "receipts", "two amounts are needed: the quarter and the year");
      } else {
        person.receipts_period = receipts->get(0)->value_or(0.0);
        person.receipts_year = receipts->get(1)->value_or(0.0);
      }
    }
    source_.check_keys(t, w, {"code", "name", "balance", "receipts"});
    office_->salespeople.push_back(person);
  });

  // Accounts the payroll names must be in the chart.
  const auto account_known = [&](const std::string& number) {
    return std::any_of(office_->accounts.begin(), office_->accounts.end(),
                       [&](const DemoAccount& a) { return a.number == number; });
  };
  if (const toml::table* defaults = root.get_as<toml::table>("defaults")) {
    const std::string& account = office_->defaults.ledger_payroll_account;
    // The account is optional, so an empty one is not looked up. The test stands here rather than
    // in read_defaults because the chart is read after the defaults.
    if (!account.empty() && !account_known(account)) {
      source_.problem(defaults->get("ledger_payroll_account"), "defaults", "ledger_payroll_account",
                      "the account " + account + " is not in [[accounts]]");
    }
  }
  source_.check_keys(root, "",
                     {"as_of", "first_check", "holidays", "defaults", "withholding", "earnings",
                      "deductions", "departments", "compensation_classes", "jobs", "accounts",
                      "salespeople"});
}

// Reads one employee and always appends one, which read_employees relies on. The status is read
// early because it decides whether an end date is needed and which pay fields are.
void DemoReader::read_employee(const toml::table& t, const std::string& w) {
  DemoEmployee e;
  source_.text(t, "number", w, 6, &e.number);
  source_.text(t, "name", w, 25, &e.name);
  source_.text(t, "department", w, 4, &e.department);
  if (t.get("department") != nullptr && office_->department(e.department) == nullptr) {
    source_.problem(t.get("department"), w, "department",
                    "there is no department \"" + e.department + "\" in office.toml");
  }
  source_.letter(t, "status", w, "AITC", &e.status);
  source_.text(t, "ssn", w, 11, &e.ssn);
  if (const toml::array* address = source_.array(t, "address", w)) {
    if (address->size() > 2) source_.problem(address, w, "address", "an address has at most two lines");
    for (size_t i = 0; i < address->size() && i < 2; ++i) {
      std::string line;
      // The length is measured on what source_bytes delivers, not on the TOML text, because that
      // is what gets stored. A line that fails keeps its slot, so a second line does not move up
      // into the first.
      if (!source_bytes(address->get(i)->value_or(std::string()), &line) || line.size() > 25) {
        source_.problem(address->get(i), w, SourceReader::element("address", i),
                        "an address line is a text of at most 25 characters");
        continue;
      }
      e.address[i] = line;
    }
  }
  source_.text(t, "city", w, 15, &e.city);
  source_.text(t, "state", w, 2, &e.state);
  source_.text(t, "zip", w, 10, &e.zip);
  source_.text(t, "phone", w, 12, &e.phone, false);
  date(t, "born", w, &e.born);
  date(t, "hired", w, &e.hired);
  // For these two statuses the end date is required; for A and C it may not be given at all, which
  // the next test reports.
  const bool leaves = e.status == 'I' || e.status == 'T';
  date(t, "ended", w, &e.ended, leaves);
  if (!leaves && t.get("ended") != nullptr) {
    source_.problem(t.get("ended"), w, "ended",
                    "only an inactive (I) or terminated (T) employee has an end date");
  }
  // An end on the day of hire passes. A hire date that could not be read is 0 and no end date
  // comes before it, so that fault does not bring a second message here.
  if (e.ended != 0 && e.ended < e.hired) {
    source_.problem(t.get("ended"), w, "ended", "the end date comes before the date of hire");
  }
  source_.letter(t, "marital", w, "SM", &e.marital);
  int64_t allowances = 0;
  source_.integer(t, "allowances", w, 0, 20, &allowances, false);
  e.allowances = static_cast<int>(allowances);
  source_.letter(t, "pay_type", w, "HS", &e.pay_type);
  source_.boolean(t, "tipped", w, &e.tipped, false);
  // Status C comes before the pay type: an employee with status C and pay_type H needs a fee, not
  // a rate and hours. The pay keys of the branches not taken are still allowed by check_keys
  // below, but their values are not read.
  if (e.status == 'C') {
    money(t, "fee", w, &e.fee, true);
  } else if (e.pay_type == 'H') {
    money(t, "rate", w, &e.rate, true);
    money(t, "hours", w, &e.hours, true);
  } else {
    money(t, "salary", w, &e.salary, true);
  }
  money(t, "overtime", w, &e.overtime);
  money(t, "vacation", w, &e.vacation);
  money(t, "sick", w, &e.sick);
  money(t, "vacation_left", w, &e.vacation_left);
  money(t, "sick_left", w, &e.sick_left);
  money(t, "commission", w, &e.commission);
  money(t, "bonus", w, &e.bonus);
  money(t, "tips", w, &e.tips);
  money(t, "vehicle", w, &e.vehicle);
  money(t, "deferral", w, &e.deferral);
  money(t, "health", w, &e.health);
  source_.boolean(t, "uniform", w, &e.uniform, false);
  money(t, "extra_withholding", w, &e.extra_withholding);
  std::string salesperson;
  if (source_.text(t, "salesperson", w, 4, &salesperson, false) && !salesperson.empty()) {
    for (size_t i = 0; i < office_->salespeople.size(); ++i) {
      // Stored as the position counted from 1, so 0 is left to mean no salesperson. The loop runs
      // to the end, so if two salespeople had the same code the later one would be taken.
      if (office_->salespeople[i].code == salesperson) e.salesperson = static_cast<int>(i + 1);
    }
    if (e.salesperson == 0) {
      source_.problem(t.get("salesperson"), w, "salesperson",
                      "there is no salesperson \"" + salesperson + "\" in office.toml");
    }
  }
  if (const toml::array* history = source_.array(t, "history", w, false)) {
    const std::string hw = SourceReader::join(w, "history");
    for (size_t i = 0; i < history->size(); ++i) {
      const std::string ew = SourceReader::element(hw, i);
      const toml::table* entry = source_.table_at(*history, i, hw);
      if (entry == nullptr) continue;
      DemoHistoryEntry h;
      // An entry whose date is refused is kept with day 0 and so sorts to the front; the recorded
      // problem makes the whole read fail anyway.
      date(*entry, "date", ew, &h.day);
      source_.text(*entry, "text", ew, 31, &h.text);
      source_.check_keys(*entry, ew, {"date", "text"});
      e.history.push_back(h);
    }
    // The chain runs in date order; entries of one day keep their order.
    std::stable_sort(e.history.begin(), e.history.end(),
                     [](const DemoHistoryEntry& a, const DemoHistoryEntry& b) { return a.day < b.day; });
  }
  source_.check_keys(t, w,
                     {"number", "name", "department", "status", "ssn", "address", "city",
                      "state", "zip", "phone", "born", "hired", "ended", "marital",
                      "allowances", "pay_type", "tipped", "rate", "salary", "fee", "hours",
                      "overtime", "vacation", "sick", "vacation_left", "sick_left",
                      "commission", "bonus", "tips", "vehicle", "deferral", "health", "uniform",
                      "extra_withholding", "salesperson", "history"});
  office_->employees.push_back(e);
}

void DemoReader::read_employees() {
  std::set<std::string> numbers;
  each_table(source_.root(), "employees", true, [&](const toml::table& t, const std::string& w) {
    read_employee(t, w);
    // back() is the employee just read, since read_employee appends on every path. The reference
    // holds only until the next append, so it is used within this call.
    const std::string& number = office_->employees.back().number;
    // insert reports false for a number already in the set, so the problem lands on the later of
    // the two employees. Employees without a number are not compared with each other.
    if (!number.empty() && !numbers.insert(number).second) {
      source_.problem(t.get("number"), w, "number", "the employee number " + number + " is given twice");
    }
  });
  source_.check_keys(source_.root(), "", {"employees"});
}

}  // namespace

// The number of a code is its position counted from 1: the third entry gives 3, and 0 means not
// found. The comparison is exact, case included, and of two equal descriptions the first wins.
// Reordering the codes in the source therefore renumbers them.
int DemoCompany::earnings_code(const std::string& description) const {
  for (size_t i = 0; i < earnings.size(); ++i) {
    if (earnings[i].description == description) return static_cast<int>(i + 1);
  }
  return 0;
}

int DemoCompany::deduction_code(const std::string& description) const {
  for (size_t i = 0; i < deductions.size(); ++i) {
    if (deductions[i].description == description) return static_cast<int>(i + 1);
  }
  return 0;
}

// Several codes may have the same role; the first in the source stands for it. 0 means that no
// code has it.
int DemoCompany::earnings_role(const std::string& role) const {
  for (size_t i = 0; i < earnings.size(); ++i) {
    if (earnings[i].role == role) return static_cast<int>(i + 1);
  }
  return 0;
}

int DemoCompany::deduction_role(const std::string& role) const {
  for (size_t i = 0; i < deductions.size(); ++i) {
    if (deductions[i].role == role) return static_cast<int>(i + 1);
  }
  return 0;
}

// The pointer leads into the departments vector and is good only until that vector changes; null
// when there is no such code.
const DemoDepartment* DemoCompany::department(const std::string& code) const {
  for (const DemoDepartment& d : departments) {
    if (d.code == code) return &d;
  }
  return nullptr;
}

// Clears the office, then reads office.toml and, if asked, employees.toml into it. A document that
// cannot be loaded ends the call at once. Otherwise the employees are read even when the office
// had problems, so both documents are reported in one call. After false the office may be partly
// filled and should not be used.
bool read_demo_company(const std::string& directory, DemoCompany* office, SourceProblems* problems,
                      bool with_employees) {
  *office = DemoCompany();
  // The caller's list may already hold problems, so only growth counts: with 2 before and 2 after
  // the result is true, with 3 after it is false.
  const size_t before = problems->size();
  std::string base = directory;
  // An empty directory stays empty, which makes the paths relative to the current directory
  // instead of the root.
  if (!base.empty() && base.back() != '/') base += '/';

  SourceDocument office_document;
  if (!office_document.load(base + "office.toml", problems)) return false;
  SourceReader office_source(office_document, problems);
  DemoReader(office_source, office).read_office();

  if (with_employees) {
    SourceDocument employees_document;
    if (!employees_document.load(base + "employees.toml", problems)) return false;
    SourceReader employees_source(employees_document, problems);
    DemoReader(employees_source, office).read_employees();
  }
  return problems->size() == before;
}
