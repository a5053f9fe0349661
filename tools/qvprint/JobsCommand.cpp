// qvprint jobs [PRINTER] and qvprint cancel PRINTER JOB: the spooler's job records, and the end
// of a job that has not ended.
#include <cstdio>
#include <ctime>

#include "platform/base/Clock.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// What a job's status bits say, in words.
std::string StatusText(const QvJobInfo& job) {
  // Several bits may be set at once, so the order of the tests decides: a record with both
  // JOB_STATUS_DELETED and JOB_STATUS_ERROR reads as cancelled, and its error text is not shown.
  if (job.status & JOB_STATUS_DELETED) return "cancelled";
  if (job.status & JOB_STATUS_ERROR) return "failed: " + ErrorText(job.error);
  if (job.status & JOB_STATUS_PRINTED) return "printed";
  if (job.status & JOB_STATUS_PRINTING) return "printing";
  if (job.status & JOB_STATUS_SPOOLING) return "spooling";
  return "waiting";
}

// A printer name as the command gave it; exit 3 when there is no such printer.
void RequirePrinter(const std::string& name) {
  // The comparison ignores case, so 'lab1' finds a printer named 'LAB1'. CmdCancel relies on this
  // check: with the printer known to exist, it can put an invalid-parameter error down to the job
  // number.
  for (const std::u16string& p : QvEnumPrinterNames())
    if (CStringW(std::u16string_view(p)).CompareNoCase(Wide(name).GetString()) == 0) return;
  throw CQvprintError(kExitNotFound, "no printer '" + name + "'");
}

// The number of ended jobs whose records a printer keeps, from --keep.
DWORD KeepOption(const std::string& v) {
  DWORD n = 0;
  for (char c : v) {
    // The limit is tested before the multiplication, so a long run of digits cannot wrap around to
    // a small number: n never passes ten times kQvMaxJobHistory plus 9.
    if (c < '0' || c > '9' || n > kQvMaxJobHistory) break;
    n = n * 10 + static_cast<DWORD>(c - '0');
  }
  // The loop stops without saying why, so the text is checked again here: "12x" leaves n at 12 and
  // is refused for its x, "0" is refused as below 1, and "007" passes as 7.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || n < 1 || n > kQvMaxJobHistory)
    throw CQvprintError(kExitUsage, "jobs: --keep needs a number of jobs (1 to " + std::to_string(kQvMaxJobHistory) + ")");
  return n;
}

}  // namespace

int CmdJobs(const SQvprintArgs& args) {
  CStringW printer;
  if (!args.words.empty()) {
    RequirePrinter(args.words[0]);
    printer = Wide(args.words[0]);
  }
  if (auto keep = args.options.find("--keep"); keep != args.options.end()) {
    if (args.words.empty()) throw CQvprintError(kExitUsage, "jobs: --keep needs the printer NAME");
    // The limit is set before the listing, so the closing lines already show the new one;
    // KeepOption throws on a bad number before this call is made.
    if (!QvSetJobHistory(printer.GetString(), KeepOption(keep->second))) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED)
        throw CQvprintError(kExitDenied, "access denied: only an administrator of '" + args.words[0] + "' sets what it keeps");
      throw CQvprintError(kExitFailed, "cannot set what '" + args.words[0] + "' keeps: " + ErrorText(error));
    }
  }
  // An empty list is a valid answer too, so only the last error tells a failure; it is cleared
  // first because an earlier call may have left a code behind.
  SetLastError(ERROR_SUCCESS);
  const std::vector<QvJobInfo> jobs = QvEnumJobs(args.words.empty() ? nullptr : printer.GetString());
  if (GetLastError() != ERROR_SUCCESS) throw CQvprintError(kExitFailed, "cannot list the jobs: " + ErrorText(GetLastError()));
  for (const QvJobInfo& job : jobs) {
    struct tm local = {};
    // Stays "?" when the time of the job cannot be converted.
    char when[32] = "?";
    if (QvUnixToLocalTm(job.submitted, &local)) std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
    // A document sent as it is (RAW) has sent what it spooled.
    const bool raw = CStringW(std::u16string_view(job.datatype)).CompareNoCase(u"RAW") == 0;
    std::printf("%u\t%s\t%s\t%s\t%llu\t%llu\t%s\n", static_cast<unsigned>(job.id), Shown(job.printer).c_str(),
                Shown(job.document).c_str(), StatusText(job).c_str(), static_cast<unsigned long long>(job.bytes),
                static_cast<unsigned long long>(raw ? job.bytes : job.sent), when);
  }
  // What each printer listed keeps, after its jobs.
  const std::vector<std::u16string> printers =
      args.words.empty() ? QvEnumPrinterNames() : std::vector<std::u16string>{std::u16string(printer.GetString())};
  for (const std::u16string& p : printers)
    std::printf("'%s' keeps the records of its last %u ended jobs\n", Shown(p).c_str(),
                static_cast<unsigned>(QvGetJobHistory(p.c_str())));
  return kExitOk;
}

int CmdCancel(const SQvprintArgs& args) {
  RequirePrinter(args.words[0]);
  const std::string& number = args.words[1];
  unsigned long id = 0;
  for (char c : number) {
    // Testing against a tenth of the 32-bit maximum (429496729) before multiplying keeps id within
    // a 64-bit unsigned long; "4294967296" still gets through the loop and is refused by the range
    // test after it.
    if (c < '0' || c > '9' || id > 0xFFFFFFFFul / 10) throw CQvprintError(kExitUsage, "cancel: '" + number + "' is no job number");
    id = id * 10 + static_cast<unsigned long>(c - '0');
  }
  if (number.empty() || id == 0 || id > 0xFFFFFFFFul) throw CQvprintError(kExitUsage, "cancel: '" + number + "' is no job number");
  if (!QvCancelJob(Wide(args.words[0]).GetString(), static_cast<DWORD>(id))) {
    const DWORD error = GetLastError();
    // The printer was found above, so this error is reported as a job that does not exist or has
    // already ended.
    if (error == ERROR_INVALID_PARAMETER)
      throw CQvprintError(kExitNotFound, "no job " + number + " waiting or printing on '" + args.words[0] + "'");
    if (error == ERROR_ACCESS_DENIED)
      throw CQvprintError(kExitDenied, "access denied: job " + number + " is another user's");
    throw CQvprintError(kExitFailed, "cannot cancel job " + number + ": " + ErrorText(error));
  }
  std::printf("cancelled job %s\n", number.c_str());
  return kExitOk;
}
