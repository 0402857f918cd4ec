// What the benchmarks of the SQL server and its clients set up: a private
// folder for the run, and a private PostgreSQL cluster made by
// scripts/pgcluster.sh (reachable only through its socket).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchsetup {

// A fresh folder from a mkdtemp pattern, removed with everything in it at
// the end.
struct Dirs {
  std::string root;
  explicit Dirs(std::string pattern) {
    if (mkdtemp(pattern.data())) root = pattern;
  }
  ~Dirs() {
    if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
  }
};

// The cluster recorded in `record`: its socket directory, empty when it did
// not start; stopped and removed at the end.
struct PgCluster {
  std::string dir;
  std::string record;
  explicit PgCluster(std::string rec) : record(std::move(rec)) {
    const std::string script = std::string(VEQ_SOURCE_DIR) + "/scripts/pgcluster.sh";
    if (std::system((script + " start '" + record + "' >/dev/null").c_str()) != 0) return;
    if (FILE *f = std::fopen((record + "/cluster").c_str(), "r")) {
      char line[256] = {};
      if (std::fgets(line, sizeof line, f)) dir = line;
      std::fclose(f);
      while (!dir.empty() && dir.back() == '\n') dir.pop_back();
    }
  }
  ~PgCluster() { std::system((std::string(VEQ_SOURCE_DIR) + "/scripts/pgcluster.sh stop '" + record + "'").c_str()); }
  PgCluster(const PgCluster &) = delete;
  PgCluster &operator=(const PgCluster &) = delete;
};

}  // namespace benchsetup
