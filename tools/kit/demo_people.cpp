/*
 * Makes up employees from a seed and an index, with nothing kept between calls. synthetic_employee
 * starts its own DemoRandom and fills the record from that one stream, through pick for table
 * entries and between or chance for numbers. Adding, removing or moving a draw therefore shifts
 * what the later fields receive. Dates are set around the office's as-of day, so that the pay
 * calculation finds employment within its year.
 */
#include "demo_people.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "demo_pay.h"

namespace {

// The longest last and first names make 23 characters with comma, space and initial, so the cut to
// 25 in synthetic_employee loses nothing. Longer entries could be cut.
constexpr const char* kLastNames[] = {
    "ALBRIGHT", "BAKER",    "BECK",      "BOWMAN",   "BRENNEMAN", "BUCHER",  "CAMPBELL",
    "CARTER",   "CHEN",     "CLARK",     "COOPER",   "DAVIS",     "DIAZ",    "EBERLY",
    "EBY",      "EVANS",    "FRANKLIN",  "FREY",     "GARCIA",    "GOOD",    "GRAYBILL",
    "HALL",     "HARNISH",  "HARRIS",    "HESS",     "HOOVER",    "HUBER",   "JACKSON",
    "JONES",    "KAUFFMAN", "KELLER",    "KING",     "KREIDER",   "LANDIS",  "LEE",
    "LEHMAN",   "LEWIS",    "LOPEZ",     "MARTINEZ", "MELLINGER", "MILLER",  "MOORE",
    "MUSSER",   "NOLT",     "OBERHOLTZER", "PETERS", "PRICE",     "RAMIREZ", "REED",
    "RISSER",   "ROBINSON", "RUTT",      "SANCHEZ",  "SAUDER",    "SCOTT",   "SHAUB",
    "SHIRK",    "SMITH",    "SNYDER",    "STAUFFER", "TAYLOR",    "THOMAS",  "TORRES",
    "WALKER",   "WANNER",   "WENGER",    "WHITE",    "WILSON",    "WITMER",  "YODER",
    "YOUNG",    "ZOOK"};

constexpr const char* kFirstNames[] = {
    "AARON",   "ALICE",   "AMY",     "ANDREW",  "ANGELA",  "BARBARA", "BENJAMIN", "BETH",
    "BRENDA",  "CAROL",   "CHARLES", "CHRISTINE", "DAVID", "DEBORAH", "DENNIS",   "DIANE",
    "DONALD",  "DOUGLAS", "EDWARD",  "ELIZABETH", "ERIC",  "GARY",    "GEORGE",   "HELEN",
    "JAMES",   "JANET",   "JEFFREY", "JENNIFER", "JOSEPH", "JOYCE",   "JUDITH",   "KATHLEEN",
    "KEITH",   "LARRY",   "LAURA",   "LINDA",   "LISA",    "MARIA",   "MARK",     "MATTHEW",
    "MICHAEL", "MICHELLE", "NANCY",  "PAMELA",  "PAUL",    "PETER",   "RACHEL",   "RAYMOND",
    "REBECCA", "ROBERT",  "RONALD",  "ROSE",    "SANDRA",  "SARAH",   "SCOTT",    "SHARON",
    "STEPHEN", "STEVEN",  "TERESA",  "THOMAS",  "TIMOTHY", "WALTER",  "WAYNE",    "WILLIAM"};

constexpr const char* kStreets[] = {
    "Orange Street",  "King Street",     "Lime Street",    "Prince Street", "Duke Street",
    "Walnut Street",  "Chestnut Street", "Lemon Street",   "Queen Street",  "Marietta Avenue",
    "Columbia Avenue", "Manor Street",   "Fruitville Pike", "Lititz Pike",  "Harrisburg Pike",
    "Strasburg Pike", "Willow Street Pk", "New Holland Pike", "Oregon Pike", "Main Street"};

// City and zip are drawn as a pair so that they match.
struct Town {
  const char* city;
  const char* zip;
};
constexpr Town kTowns[] = {
    {"Lancaster", "17601"},    {"Lancaster", "17602"},  {"Lancaster", "17603"},
    {"Lititz", "17543"},       {"Manheim", "17545"},    {"Millersville", "17551"},
    {"Strasburg", "17579"},    {"Willow Street", "17584"}, {"Ephrata", "17522"},
    {"Elizabethtown", "17022"}, {"Mount Joy", "17552"}, {"Columbia", "17512"},
    {"Quarryville", "17566"},  {"New Holland", "17557"}, {"Leola", "17540"}};

constexpr const char* kHistoryTexts[] = {
    "Review: good, raise 3%",      "Review: excellent, raise 4%", "Review: fair, no raise",
    "Address changed",             "Safety training passed",      "Forklift license",
    "Moved to another department", "Vacation approved",           "Written warning: late",
    "Promoted to lead",            "Benefits enrollment changed", "First aid course passed"};

// The table's length comes from its type, so entries can be added without changing a count. The
// result refers into the table.
template <class T, size_t N>
const T& pick(DemoRandom& random, const T (&items)[N]) {
  return items[static_cast<size_t>(random.between(0, static_cast<int64_t>(N) - 1))];
}

}  // namespace

// The state itself just steps by a constant; the mixing works on a copy. Unsigned overflow wraps,
// and the generator depends on that.
uint64_t DemoRandom::next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Both ends are included: 0 to 99 has a span of 100. When high is not above low, low comes back
// and no draw is used up.
int64_t DemoRandom::between(int64_t low, int64_t high) {
  if (high <= low) return low;
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  return low + static_cast<int64_t>(next() % span);
}

// For 25, the draws 0 to 24 out of 0 to 99 succeed. 0 never does and 100 always does.
bool DemoRandom::chance(int percent) { return between(0, 99) < percent; }

DemoEmployee synthetic_employee(const DemoCompany& office, uint64_t seed, int64_t index) {
  // Employees of one seed start one apart, and the mixing in next makes their draws look
  // unrelated.
  DemoRandom random(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index) + 1);
  DemoEmployee e;
  char text[64];
  // Index 0 becomes "000001". Six digits is a minimum width, not a limit.
  std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(index + 1));
  e.number = text;
  std::snprintf(text, sizeof text, "%s,%s %c", pick(random, kLastNames), pick(random, kFirstNames),
                static_cast<char>('A' + random.between(0, 25)));
  e.name = std::string(text).substr(0, 25);
  // Without this test, an empty list would be read at place 0.
  e.department = office.departments.empty()
                     ? std::string()
                     : office.departments[static_cast<size_t>(random.between(
                                              0, static_cast<int64_t>(office.departments.size()) - 1))]
                           .code;
  // Social Security numbers are not issued with a leading 9, so these cannot be a real person's.
  // Group and serial start at 1 to avoid all zeros.
  std::snprintf(text, sizeof text, "9%02lld-%02lld-%04lld", static_cast<long long>(random.between(0, 99)),
                static_cast<long long>(random.between(1, 99)), static_cast<long long>(random.between(1, 9999)));
  e.ssn = text;
  std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(random.between(1, 2999)),
                pick(random, kStreets));
  e.address[0] = std::string(text).substr(0, 25);
  const Town& town = pick(random, kTowns);
  e.city = town.city;
  e.state = "PA";
  e.zip = town.zip;
  // The numbers 555-0100 to 555-0199 are set aside for fictional use.
  std::snprintf(text, sizeof text, "717-555-01%02lld", static_cast<long long>(random.between(0, 99)));
  e.phone = text;

  int year = 0, month = 0, day = 0;
  demo_date_parts(office.as_of, &year, &month, &day);
  // Days stop at 28 so that the date exists in any month.
  e.born = demo_day(static_cast<int>(random.between(year - 65, year - 18)),
                    static_cast<int>(random.between(1, 12)), static_cast<int>(random.between(1, 28)));
  e.hired = demo_day(static_cast<int>(random.between(year - 25, year)),
                     static_cast<int>(random.between(1, month)), static_cast<int>(random.between(1, 28)));
  // The drawn day can fall after as_of. With as_of on 15 August, a draw of 28 August is moved back
  // to 16 July, which leaves at least 30 days of employment.
  e.hired = std::min(e.hired, office.as_of - 30);
  const int status = static_cast<int>(random.between(0, 99));
  e.status = status < 90 ? 'A' : status < 95 ? 'I' : 'T';
  if (e.status != 'A') {
    const int32_t year_start = demo_day(year, 1, 1);
    // Those who left did so in the as-of year and not before they were hired, so they still have
    // days of employment in it.
    e.ended = static_cast<int32_t>(random.between(std::max(e.hired, year_start), office.as_of));
  }
  e.marital = random.chance(50) ? 'M' : 'S';
  e.allowances = static_cast<int>(random.between(0, 4));

  if (random.chance(25)) {
    e.pay_type = 'S';
    // Yearly salaries from 18,000 to 60,000 in steps of 100.
    e.salary = static_cast<double>(random.between(180, 600)) * 100.0;
  } else {
    e.pay_type = 'H';
    e.rate = static_cast<double>(random.between(475, 1500)) / 100.0;
    // Repeated values are weights: six in ten work 80 hours, which is also the threshold for
    // holiday pay in pay_one.
    constexpr double kHours[] = {80, 80, 80, 80, 80, 80, 64, 48, 40, 32};
    e.hours = pick(random, kHours);
    e.overtime = static_cast<double>(random.between(0, 6));
  }
  // 0, 40 or 80 hours, which suits the vacation blocks of at most 40 in work_out_pay.
  e.vacation = static_cast<double>(random.between(0, 2) * 40);
  e.sick = static_cast<double>(random.between(0, 2) * 8);
  e.vacation_left = static_cast<double>(random.between(0, 5) * 8);
  e.sick_left = static_cast<double>(random.between(0, 6) * 8);
  // A yearly amount. The draw happens only for this department, so its employees use one more
  // number from the stream.
  if (e.department == "SALE") e.commission = static_cast<double>(random.between(0, 30) * 100);
  e.bonus = static_cast<double>(random.between(0, 10) * 50);
  if (random.chance(50)) e.deferral = static_cast<double>(random.between(1, 6));
  // One in four gets 0, which has_deduction takes as no health insurance.
  constexpr double kHealth[] = {0, 35, 45, 85};
  e.health = pick(random, kHealth);
  e.uniform = e.department == "YARD";
  if (random.chance(5)) e.vehicle = 45.0;

  // History: one to four entries, in date order, over the last two years.
  const int32_t from = demo_day(year - 1, 1, 1);
  const int entries = static_cast<int>(random.between(1, 4));
  for (int i = 0; i < entries; ++i) {
    DemoHistoryEntry entry;
    // Starts no earlier than the hire date, so no entry comes before the employment.
    entry.day = static_cast<int32_t>(random.between(std::max(from, e.hired), office.as_of));
    entry.text = pick(random, kHistoryTexts);
    e.history.push_back(entry);
  }
  // Entries were drawn in no date order, while history must be in it. The stable sort keeps
  // entries of the same day as drawn.
  std::stable_sort(e.history.begin(), e.history.end(),
                   [](const DemoHistoryEntry& a, const DemoHistoryEntry& b) { return a.day < b.day; });
  // Fields not set above, such as tips, fee and salesperson, keep their zero defaults.
  return e;
}
