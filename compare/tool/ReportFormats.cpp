/*
 * Holds the table of report formats, the lookups over it and the writing of a document to a file.
 * The small adapters give the JSON, HTML and JUnit builders the writer signature of the table. An
 * empty fileOption splits the rows: outputFormat finds only those, fileFormat only the others.
 */
#include "ReportFormats.h"

#include "HtmlReport.h"
#include "JsonReport.h"
#include "JunitReport.h"
#include "TextReport.h"

#include <fstream>
#include <ostream>

namespace anari::velcomp::cli {

namespace {

void writeJson(const RunOutcome &run, std::ostream &out, std::ostream &)
{
  out << jsonReport(run.outcomes, run.directories, run.options, run.images,
                    run.status);
}

void writeHtml(const RunOutcome &run, std::ostream &out, std::ostream &)
{
  out << htmlReport(run);
}

void writeJunit(const RunOutcome &run, std::ostream &out, std::ostream &)
{
  out << junitReport(run.outcomes);
}

} // namespace

const std::vector<ReportFormat> &reportFormats()
{
  static const std::vector<ReportFormat> formats{
      {"text", "", "text", "text report", writeTextReport},
      {"json", "", "JSON", "JSON document", writeJson},
      {"junit", "--junit", "also write a JUnit XML report to <file>",
       "JUnit report", writeJunit},
      {"html", "--html", "also write an HTML report to <file>", "HTML report",
       writeHtml},
  };
  return formats;
}

const ReportFormat *outputFormat(const std::string &name)
{
  for (const ReportFormat &format : reportFormats()) {
    if (!*format.fileOption && name == format.name)
      return &format;
  }
  return nullptr;
}

const ReportFormat *fileFormat(const std::string &option)
{
  for (const ReportFormat &format : reportFormats()) {
    // Without the first test an empty option would match the text row.
    if (*format.fileOption && option == format.fileOption)
      return &format;
  }
  return nullptr;
}

bool writeReportFile(const ReportFormat &format, const std::string &path,
                     const RunOutcome &run, std::string &error)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file)
    format.write(run, file, file);
  // Flushing here brings out a write error, such as a full disk, while it can still be reported;
  // the destructor would swallow it.
  if (!file || !file.flush()) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

} // namespace anari::velcomp::cli
