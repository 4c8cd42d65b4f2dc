// Figures measured in interleaved rounds, for benchmarks on a machine that others use too.
//
// Each round runs every figure once, so the runs of one figure spread over the whole
// benchmark and meet the machine's changing load like the others' do. A figure is the
// median of its runs, shown with their minimum and maximum; a ratio of two figures is taken
// within each round (its two runs are the closest in time) and summarised the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace norvik::bench {

struct Spread {
  double Median = 0;
  double Min = 0;
  double Max = 0;
  int Runs = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.Median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.Min = values.front();
  s.Max = values.back();
  s.Runs = int(n);
  return s;
}

class Rounds {
 public:
  // A figure: run makes one run and returns its seconds (setting up and tidying up outside
  // the time it returns). Returns the figure's number.
  int Add(std::function<double()> run) {
    runs_.push_back(std::move(run));
    seconds_.emplace_back();
    return int(runs_.size() - 1);
  }

  // Runs every figure once per round; each round starts one figure further on, so that no
  // figure is always the first after a pause or always follows the same one. beforeRound
  // (untimed, may be null) runs at the start of each round.
  void Run(int rounds, const std::function<void()>& beforeRound = nullptr) {
    const std::size_t n = runs_.size();
    for (int r = 0; r < rounds; ++r) {
      if (beforeRound) beforeRound();
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t f = (i + std::size_t(r)) % n;
        seconds_[f].push_back(runs_[f]());
      }
    }
  }

  const std::vector<double>& Seconds(int figure) const { return seconds_[std::size_t(figure)]; }
  Spread Of(int figure) const { return SpreadOf(Seconds(figure)); }

  // How fast figure is against anchor, in percent (the anchor's seconds over the figure's),
  // round by round.
  Spread PercentOf(int figure, int anchor) const {
    const std::vector<double>& f = Seconds(figure);
    const std::vector<double>& a = Seconds(anchor);
    std::vector<double> percent;
    for (std::size_t r = 0; r < f.size() && r < a.size(); ++r)
      percent.push_back(f[r] > 0 ? 100.0 * a[r] / f[r] : 0.0);
    return SpreadOf(std::move(percent));
  }

 private:
  std::vector<std::function<double()>> runs_;
  std::vector<std::vector<double>> seconds_;
};

}  // namespace norvik::bench
