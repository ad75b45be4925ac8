// qxkit demo DIR [--source SRC]: builds the installation from the readable
// sources (SRC, the project's data/ when not given) into DIR and fills the
// demo company from SRC/demo: the payroll defaults, the codes, about 25
// employees with their pay of the year and their history, the check
// register, and the linked general-ledger and receivables records. The
// records go in through the system's own record routines, so every key
// index is kept as the programs keep it.
#include "kit_demo.h"

#include <filesystem>
#include <system_error>

#include "demo_company.h"
#include "demo_pay.h"
#include "demo_store.h"
#include "kit_build.h"
#include "kit_command_line.h"
#include "kit_key_files.h"

namespace {

void remove_quietly(const std::string& directory) {
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

}  // namespace

bool build_demo(const std::string& source, const std::string& directory, SourceProblems* problems,
                std::string* error) {
  kit_prepare_process();
  DemoCompany office;
  if (!read_demo_company(kit_directory(source) + "demo", &office, problems)) return false;
  if (!build_installation(source, directory, problems)) return false;

  const std::string installation = installation_path(directory);
  KitUserDirectory user_directory(installation);
  kit_prepare_process();
  const DemoCalendar calendar = demo_calendar(office.as_of);
  DemoTotals totals(office);
  const bool stored = store_demo_employees(office, calendar, &totals, error) &&
                      store_demo_company(office, totals, office.first_check + totals.checks - 1,
                                         error);
  kit_prepare_process();
  if (!stored) {
    // Half a demo is no demo: the next run starts afresh.
    remove_quietly(installation);
    return false;
  }
  return true;
}

int kit_demo_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "demo", "qxkit demo DIR [--source SRC]",
      "builds the installation into DIR and fills the demo company: payroll defaults,\n"
      "25 employees with their earnings, deductions and history, ledger and receivables.");
  std::vector<std::string> directories;
  std::string source;
  line.words(&directories);
  line.source_option(&source);
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (directories.size() != 1) {
    std::fprintf(streams.err,
                 "qxkit demo: give the installation directory\n"
                 "usage: qxkit demo DIR [--source SRC]\n");
    return kKitExitUsage;
  }
  const std::string& directory = directories[0];
  std::string error;
  SourceProblems problems;
  if (!build_demo(source, directory, &problems, &error)) {
    problems.print(streams.err);
    if (!error.empty()) std::fprintf(streams.err, "qxkit demo: %s\n", error.c_str());
    std::fprintf(streams.err, "qxkit demo: the demo installation was not made\n");
    return kKitExitUsage;
  }
  std::fprintf(streams.out, "demo company built in %s\n", installation_path(directory).c_str());
  return kKitExitOk;
}
