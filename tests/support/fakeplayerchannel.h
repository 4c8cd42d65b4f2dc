// A player channel for tests: records every call and answers as told.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "player/playerchannel.h"

namespace norvik::testing {

class FakePlayerChannel final : public PlayerChannel {
 public:
  // What the fake player does.
  bool running = true;
  bool answering = true;        // false: running but silent (Presence NotAnswering, sends Failed)
  std::function<void()> silence;  // called for every call the silent player leaves unanswered
  bool launchWorks = true;
  int upAfterPolls = 0;         // after a launch: IsRunning answers true from this poll on; -1 never
  int karaokeUpAfterPolls = 0;  // likewise IsKaraokeReachable after a launch
  SendResult clearResult = SendResult::Ok;
  SendResult commandResult = SendResult::Ok;
  SendResult appendResult = SendResult::Ok;
  int appendFailsAtCall = -1;  // the Append call (from 0) that gets appendResult; -1: every one
  KaraokeResult karaokeResult = KaraokeResult::Ok;
  // The playlist's length as the player reports it (PlaylistLength); empty: it cannot tell.
  std::function<int()> length;

  // What was asked, in order: "launch <path>", "clear", "append <n>", "command <n>", "karaoke".
  QStringList log;
  std::vector<QStringList> appends;  // the paths of each Append call
  int runningPolls = 0;
  int karaokePolls = 0;

  QStringList AllAppended() const {
    QStringList all;
    for (const QStringList& a : appends) all += a;
    return all;
  }

  bool IsRunning() override {
    ++runningPolls;
    if (!running && launched_ && upAfterPolls >= 0 && ++pollsSinceLaunch_ > upAfterPolls)
      running = true;
    return running;
  }
  PlayerPresence Presence() override {
    if (!IsRunning()) return PlayerPresence::Absent;
    if (answering) return PlayerPresence::Answering;
    Silent();
    return PlayerPresence::NotAnswering;
  }
  bool Launch(const std::u16string& path) override {
    log.append(QStringLiteral("launch ") + Q(path));
    if (!launchWorks) return false;
    launched_ = true;
    pollsSinceLaunch_ = 0;
    return true;
  }
  SendResult Command(PlayerCommand command) override {
    log.append(QStringLiteral("command %1").arg(static_cast<int>(command)));
    if (running && !answering) return Silent();
    return running ? commandResult : SendResult::NotRunning;
  }
  SendResult Clear() override {
    log.append(QStringLiteral("clear"));
    if (running && !answering) return Silent();
    return running ? clearResult : SendResult::NotRunning;
  }
  SendResult Append(const std::vector<std::u16string>& paths) override {
    QStringList block;
    for (const std::u16string& p : paths) block.append(Q(p));
    log.append(QStringLiteral("append %1").arg(block.size()));
    const int call = static_cast<int>(appends.size());
    appends.push_back(block);
    if (!running) return SendResult::NotRunning;
    if (!answering) return Silent();
    if (appendFailsAtCall < 0 || appendFailsAtCall == call) return appendResult;
    return SendResult::Ok;
  }
  int PlaylistLength() override { return length ? length() : -1; }
  bool IsKaraokeReachable() override {
    ++karaokePolls;
    return karaokePolls > karaokeUpAfterPolls;
  }
  KaraokeResult StartKaraoke() override {
    log.append(QStringLiteral("karaoke"));
    return karaokeResult;
  }

  static QString CommandEntry(PlayerCommand c) {
    return QStringLiteral("command %1").arg(static_cast<int>(c));
  }

 private:
  SendResult Silent() {
    if (silence) silence();
    return SendResult::Failed;
  }
  static QString Q(const std::u16string& s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
  }
  bool launched_ = false;
  int pollsSinceLaunch_ = 0;
};

}  // namespace norvik::testing
