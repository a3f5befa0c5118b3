// The speech commands against stand-in "which" and "spd-say" scripts that are alone on PATH
// and write one line per start: the program and its arguments, each in brackets.
#include "src/main/speech.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/env.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// With PATH reduced to one directory, the code under test can start only what a test installs
// there. The scripts get by because they name /bin/sh in full and use nothing but shell built-ins.
class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tivar-speech-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    log_ = dir_ / "calls.log";
    // Read before PATH is replaced, so that TearDown can put it back for the tests that follow.
    old_path_ = platform::env_raw("PATH");
    ASSERT_TRUE(platform::env_set("PATH", (dir_ / "bin").string()));
  }
  void TearDown() override {
    if (old_path_) (void)platform::env_set("PATH", *old_path_);
    fs::remove_all(dir_);
  }

  // The line is written in one go: the speaking start is not waited for.
  void install(const std::string& name, const std::string& extra = "") {
    auto path = dir_ / "bin" / name;
    // A call such as spd-say -r 0 -- hi is logged as "spd-say [-r] [0] [--] [hi]"; the brackets
    // make empty arguments and blanks visible. The extra lines run after the logging, so they may
    // end the script with any exit code. The unnamed stream closes here, before the script can be
    // started.
    std::ofstream(path) << "#!/bin/sh\nline='" << name << "'\n"
                        << "for a in \"$@\"; do line=\"$line [$a]\"; done\n"
                        << "printf '%s\\n' \"$line\" >> '" << log_.string() << "'\n"
                        << extra << "\n";
    ::chmod(path.c_str(), 0755);
  }
  // "which" answers like the real one: 0 only when the program is there.
  void install_which() {
    // The directory is written into the script, while "$1" stays for the shell to fill in with the
    // program asked for.
    install("which", "[ -x '" + (dir_ / "bin").string() + "/'\"$1\" ] && exit 0\nexit 1");
  }
  void install_tools() {
    install_which();
    install("spd-say");
  }

  std::vector<std::string> calls() {
    // A log that does not exist yet reads as no calls.
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Waits for a start that nobody waits for to have written its line.
  std::vector<std::string> calls_when(size_t count) {
    // Up to 2,000 waits of 10 ms, about 20 seconds. When they run out, the shorter list is
    // returned, so callers check its size before they index it.
    for (int i = 0; i < 2000 && calls().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return calls();
  }

  fs::path dir_;
  fs::path log_;
  std::optional<std::string> old_path_;
};

TEST_F(SpeechTest, SpeakStopsThenStartsTheToolWithRateLanguageAndText) {
  install_tools();
  auto spoken = tts_speak("  word  ", std::string("fa-IR"), std::nullopt);
  ASSERT_TRUE(spoken) << spoken.error();
  // Probe, cancel, speak, in this order: cancelling after the new text had started would silence
  // it. The blanks around the text are passed on unchanged.
  EXPECT_THAT(calls_when(3), ElementsAre("which [spd-say]", "spd-say [-C]",
                                         "spd-say [-r] [0] [-l] [fa] [--] [  word  ]"));
}

TEST_F(SpeechTest, RateBecomesAPercentageOfNormalSpeed) {
  install_tools();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The percentage is (rate - 1) x 100, rounded and kept within -90 to 100. So 0.333 gives -66.7
  // and then -67, halves go away from zero (0.875 to -13, 1.125 to 13), and 2.5 gives 150 and is
  // cut to 100. The double nearest 1.005 lies slightly below it, hence 0. No rate and NaN both
  // mean normal speed.
  const std::vector<std::pair<std::optional<double>, std::string>> rows = {
      {std::nullopt, "0"}, {1.0, "0"},    {0.0, "-90"},   {0.05, "-90"}, {0.1, "-90"},
      {-3.0, "-90"},       {0.25, "-75"}, {0.333, "-67"}, {0.5, "-50"},  {0.875, "-13"},
      {0.9, "-10"},        {1.005, "0"},  {1.125, "13"},  {1.25, "25"},  {1.5, "50"},
      {2.0, "100"},        {2.5, "100"},  {5.0, "100"},   {kInf, "100"}, {-kInf, "-90"},
      {1e300, "100"},      {std::nan(""), "0"},
  };
  for (const auto& [rate, percent] : rows) {
    SCOPED_TRACE(rate ? std::to_string(*rate) : "absent");
    // Each row counts from an empty log. The row before waited for its third line, so no late line
    // of its speaking start lands in this one.
    fs::remove(log_);
    ASSERT_TRUE(tts_speak("hi", std::nullopt, rate));
    auto lines = calls_when(3);
    // Has to be fatal: after a timeout there may be no third line to look at.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "spd-say [-r] [" + percent + "] [--] [hi]");
  }
}

TEST_F(SpeechTest, TextThatLooksLikeAnOptionIsSpokenAsText) {
  install_tools();
  for (const std::string text : {"-C", "-e", "--help", "- item"}) {
    SCOPED_TRACE(text);
    fs::remove(log_);
    ASSERT_TRUE(tts_speak(text, std::nullopt, std::nullopt));
    auto lines = calls_when(3);
    ASSERT_EQ(lines.size(), 3u);
    // The "--" ends the options; without it "-C" would cancel speech instead of being spoken.
    EXPECT_EQ(lines[2], "spd-say [-r] [0] [--] [" + text + "]");
  }
}

TEST_F(SpeechTest, LanguageIsPassedAsItsPrefix) {
  install_tools();
  // The part before the first "-" or "_" is passed on. An empty prefix still gives -l with an
  // empty argument, and only an absent language leaves the option out.
  const std::vector<std::pair<std::optional<std::string>, std::string>> rows = {
      {"fa-IR", "spd-say [-r] [0] [-l] [fa] [--] [hi]"},
      {"en_US", "spd-say [-r] [0] [-l] [en] [--] [hi]"},
      {"ar", "spd-say [-r] [0] [-l] [ar] [--] [hi]"},
      {"", "spd-say [-r] [0] [-l] [] [--] [hi]"},
      {"-x", "spd-say [-r] [0] [-l] [] [--] [hi]"},
      {std::nullopt, "spd-say [-r] [0] [--] [hi]"},
  };
  for (const auto& [lang, line] : rows) {
    SCOPED_TRACE(lang.value_or("absent"));
    fs::remove(log_);
    ASSERT_TRUE(tts_speak("hi", lang, std::nullopt));
    auto lines = calls_when(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], line);
  }
}

TEST_F(SpeechTest, TextIsCutAtFourHundredCharactersNotBytesOrCodeUnits) {
  install_tools();
  std::string text;
  for (int i = 0; i < 399; ++i) text += "\u0628";  // two bytes each
  // This is character 400 and must survive whole. Counted in UTF-16 units it would end at 401 and
  // be split, and counted in bytes the cut would come much earlier.
  text += "\U0001f600";                            // four bytes, two UTF-16 code units
  for (int i = 0; i < 100; ++i) text += "x";
  ASSERT_TRUE(tts_speak(text, std::nullopt, std::nullopt));
  auto lines = calls_when(3);
  ASSERT_EQ(lines.size(), 3u);
  // 399 x 2 + 4 = 802 bytes, so all of the trailing x's are gone.
  EXPECT_EQ(lines[2], "spd-say [-r] [0] [--] [" + text.substr(0, 399 * 2 + 4) + "]");
}

TEST_F(SpeechTest, BlankTextStartsNothingButTheProbe) {
  install_tools();
  // The last text is an ideographic space and a no-break space: blank covers Unicode blanks too.
  for (const std::string text : {"", " \t\r\n ", "\u3000\u00a0"}) {
    SCOPED_TRACE(text);
    fs::remove(log_);
    auto spoken = tts_speak(text, std::string("fa-IR"), 1.0);
    ASSERT_TRUE(spoken) << spoken.error();
    // Not even the cancel is started, so blank text does not interrupt speech that is under way.
    EXPECT_THAT(calls(), ElementsAre("which [spd-say]"));
  }
}

TEST_F(SpeechTest, WithoutTheToolSpeakFailsAndStopStartsNothing) {
  install_which();  // "which" runs and says no
  auto spoken = tts_speak("hi", std::nullopt, std::nullopt);
  ASSERT_FALSE(spoken);
  EXPECT_EQ(spoken.error(), "no tts backend");
  tts_stop();
  // Speaking and stopping each ask anew; neither keeps the answer of the other.
  EXPECT_THAT(calls(), ElementsAre("which [spd-say]", "which [spd-say]"));

  fs::remove(dir_ / "bin" / "which");  // and with no "which" at all
  // Blank text fails here as well, so the probe comes before the check for blank text.
  spoken = tts_speak("   ", std::nullopt, std::nullopt);
  ASSERT_FALSE(spoken);
  EXPECT_EQ(spoken.error(), "no tts backend");
  tts_stop();
  // Still the two lines from before: a missing "which" cannot log anything and counts as no tool.
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(SpeechTest, SpeakingStartFailureIsTheError) {
  // "which" says yes, yet the tool cannot be started.
  install("which", "exit 0");
  // The probe's yes is not enough for success; the failed start of the tool has to reach the
  // caller.
  auto spoken = tts_speak("hi", std::nullopt, std::nullopt);
  ASSERT_FALSE(spoken);
  EXPECT_EQ(spoken.error(), "program not found");
}

TEST_F(SpeechTest, StopCancelsThroughTheTool) {
  install_tools();
  tts_stop();
  // Read without waiting, so the cancel must have finished when tts_stop returns.
  EXPECT_THAT(calls(), ElementsAre("which [spd-say]", "spd-say [-C]"));
}

// The availability answer is kept for the life of the process, so each case runs in a
// process of its own.
TEST_F(SpeechTest, AvailabilityIsProbedOnceAndKeptForTheProcess) {
  // In this style the child runs the test program anew instead of going on from a copy of the
  // parent, so no answer is kept in it yet. It passes through SetUp with its own process id and so
  // has its own directory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    bool tools_at_first;
  };
  for (const Row row : {Row{"without which", false}, Row{"with the tool", true}}) {
    SCOPED_TRACE(row.name);
    // The child can report only through its exit code: 0 when all three answers match the first
    // state and the log shows one probe with the tools. Without them it shows none, since there
    // was no "which" to log the first probe and the later answers started nothing.
    EXPECT_EXIT(
        {
          if (row.tools_at_first) install_tools();
          const bool first = tts_available();
          // Installing or removing the tool afterwards changes nothing.
          if (row.tools_at_first) {
            fs::remove(dir_ / "bin" / "spd-say");
          } else {
            install_tools();
          }
          const bool second = tts_available();
          const bool third = tts_available();
          const size_t probes = calls().size();
          fs::remove_all(dir_);  // this process ends here, without TearDown
          std::exit(first == row.tools_at_first && second == first && third == first &&
                            probes == (row.tools_at_first ? 1u : 0u)
                        ? 0
                        : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace tivar::shell
