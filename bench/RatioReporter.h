// The console reporter every benchmark here uses: it keeps each run's time per iteration, by
// its full name and by the name before any "/argument", so main can print ratios at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      for (const std::string& key : {name, name.substr(0, name.find('/'))}) {
        times[key] = r.GetAdjustedRealTime();
        cpuTimes[key] = r.GetAdjustedCPUTime();
      }
    }
  }

  std::map<std::string, double> times;     // wall time per iteration
  std::map<std::string, double> cpuTimes;  // main-thread CPU time per iteration
};
