// Receiving the installer: the name rules, the base64 rules, and begin/chunk on real files
// in a private temporary directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base64.hpp"
#include "src/main/updater.hpp"
#include "tests/integration/updater/fixture.hpp"

namespace tivar::shell::test {
namespace {

using ::testing::HasSubstr;

// A name is cut to what follows its last slash or backslash, then loses the characters outside the
// accepted set and the dots at either end. The kind is judged on what is left: ".deb" becomes
// "deb", which has no extension any more, so it is refused as an unsupported kind and not as a bad
// name. A colon is dropped like a space and does not separate components.
TEST(InstallerName, KeepsTheLastComponentsSafeCharactersOnly) {
  struct Row {
    std::string requested, accepted_or_error;
  };
  // 124 letters and ".exe" make 128 characters, the longest name accepted; the row with one more
  // "a" has 129 and is refused.
  const std::string n128 = std::string(124, 'a') + ".exe";
  // The last row passes its length, 10, because a plain literal would end at the NUL byte. The NUL
  // is dropped and the name goes on after it, so the kind comes from the final ".exe".
  const std::vector<Row> rows = {
      {"setup.exe", "setup.exe"},
      {"..\\..\\x.exe", "x.exe"},
      {"C:/Users\\me/x.exe", "x.exe"},
      {"/etc/../..", "bad installer name"},
      {"dir/", "bad installer name"},
      {"dir\\", "bad installer name"},
      {"Setup 2.4.1.EXE", "Setup2.4.1.EXE"},
      {"a:b\tc\u00e9.msi", "abc.msi"},
      {"\u0646\u0635\u0628.exe", "unsupported installer kind"},  // shrinks to "exe"
      {"...setup.exe...", "setup.exe"},
      {"....", "bad installer name"},
      {"", "bad installer name"},
      {n128, n128},
      {"a" + n128, "bad installer name"},
      {"setup.exe.txt", "unsupported installer kind"},
      {"setup.tar.deb", "setup.tar.deb"},
      {"Tivar.AppImage", "Tivar.AppImage"},
      {".deb", "unsupported installer kind"},
      {std::string("x.deb\0.exe", 10), "x.deb.exe"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.requested);
    auto got = sanitize_installer_name(r.requested);
    // One string stands for both outcomes, so a name accepted where an error is expected fails the
    // comparison too, and the other way round.
    EXPECT_EQ(got ? *got : got.error(), r.accepted_or_error);
  }
}

TEST(Base64, DecodesTheStandardFormAndStopsAtTheFirstPadding) {
  struct Row {
    std::string text, bytes;
  };
  // Leftover bits that do not fill a byte are dropped: "Q" carries 6 bits and gives nothing, "QQ"
  // carries 12 and gives the 8 bits 01000001, "A". After the first "=" even a control character
  // goes unnoticed.
  const std::vector<Row> rows = {
      {"aGVsbG8=", "hello"},
      {"aGVsbG8", "hello"},
      {"aGVs\r\nbG8g\nd29y\tbGQ =", "hello world"},
      {"aGk=aGk=", "hi"},  // two padded pieces end to end: only the first counts
      {"=anything at all \x01", ""},
      {"", ""},
      {" \t\r\n", ""},
      {"Q", ""},
      {"QQ", "A"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    auto got = platform::decode_base64(r.text);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, r.bytes);
  }
  // The URL-safe "-" and "_" are not part of the accepted alphabet. Of the white space only blank,
  // tab, CR and LF are skipped; vertical tab and form feed are errors.
  for (std::string bad : {"ab-c", "ab_c", "ab\vc", "ab\fc", "ab\x01", "\xd8\xa8", "a.b"}) {
    SCOPED_TRACE(bad);
    auto got = platform::decode_base64(bad);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "bad base64");
  }
}

TEST(Base64, AgreesWithGLibOnEveryLengthAndByte) {
  std::string bytes;
  // 151 is odd, so 256 consecutive values of i give 256 different bytes; 600 of them hold each
  // byte value at least twice.
  for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<char>((i * 151 + 7) & 0xff));
  // The step is 1 up to length 8 and grows from there (8, 10, 12, 14, 16, 19), so the short
  // lengths, with every remainder by three, are all tried and the long ones are sampled.
  for (size_t len = 0; len <= bytes.size(); len += 1 + len / 8) {
    SCOPED_TRACE(len);
    std::string piece = bytes.substr(0, len);
    std::string text = base64(piece);
    EXPECT_EQ(platform::decode_base64(text).value(), piece);
    while (!text.empty() && text.back() == '=') text.pop_back();
    // Without its padding the same text must give the same bytes.
    EXPECT_EQ(platform::decode_base64(text).value(), piece);
  }
}

TEST(Base64, ALargeTextDecodedInPiecesJoinsToTheWhole) {
  // Over two pieces of text, unpadded, with line ends, so that groups of four straddle the seams.
  std::string bytes;
  // 2,499,999 is a multiple of three, so the encoded text is 3,333,332 characters with no padding.
  // A length that needed "=" would also work, but only at the very end of the text.
  for (int i = 0; i < 2'499'999; ++i) bytes.push_back(static_cast<char>((i * 151 + 7) & 0xff));
  std::string text;
  const std::string plain = base64(bytes);
  // 77 is not a multiple of four, so the line ends fall inside groups and the decoder has to carry
  // a part of a group across them.
  for (size_t at = 0; at < plain.size(); at += 77) text += plain.substr(at, 77) + "\r\n";
  ASSERT_TRUE(platform::is_base64(text));
  std::string joined;
  int pieces = 0;
  // The callback gets the decoded bytes piece by piece, in order; its status decides whether
  // decoding goes on.
  ASSERT_TRUE(platform::decode_base64_each(text, [&](std::string_view b) {
    joined += b;
    ++pieces;
    return ok_status();
  }));
  EXPECT_EQ(joined, bytes);
  EXPECT_GT(pieces, 2);

  int taken = 0;
  // An error from the callback ends the decoding after that one call and comes back to the caller
  // unchanged.
  auto stopped = platform::decode_base64_each(text, [&](std::string_view) {
    ++taken;
    return Status<>(err("disk full"));
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "disk full");
  EXPECT_EQ(taken, 1);

  EXPECT_FALSE(platform::is_base64(text + "-"));
  EXPECT_TRUE(platform::is_base64(text + "=-"));  // nothing after the end mark is read
}

// Halves go up: 1 of 8 is 12.5 and gives 13, 1 of 200 is 0.5 and gives 1, while 1 of 201 is just
// below a half and gives 0. A total of 0 means the size is unknown and gives -1 whatever was
// received. With UINT64_MAX a plain multiplication by 100 would overflow 64 bits, yet the answer
// must be 100.
TEST(UpdateProgress, PercentIsRoundedHalfUpAndCappedAndJsonKeepsItsOrder) {
  struct Row {
    std::uint64_t received, total;
    std::int32_t percent;
  };
  const std::vector<Row> rows = {{1, 8, 13},     {3, 8, 38},     {0, 8, 0},   {999, 1000, 100},
                                 {3000, 1000, 100}, {5, 0, -1}, {0, 0, -1}, {1, 200, 1},
                                 {1, 201, 0},     {UINT64_MAX, UINT64_MAX, 100}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.received) + "/" + std::to_string(r.total));
    EXPECT_EQ(update_percent(r.received, r.total), r.percent);
  }
  // Compared as text, so the order of the keys and the absence of blanks are part of what is
  // checked.
  EXPECT_EQ(update_progress_json({3, 8, 38}), R"({"received":3,"total":8,"percent":38})");
  EXPECT_EQ(update_progress_json({3, 0, -1}), R"({"received":3,"total":0,"percent":-1})");
}

TEST_F(UpdaterTest, PiecesAreAppendedInOrderWithProgressAfterEach) {
  auto path = update_begin(slot_, "..\\downloads/Tivar Setup.exe", 8);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (update_dir() / "TivarSetup.exe").string());
  EXPECT_EQ(read_file(*path), "");

  // The pieces add 1, 0, 2 and 5 bytes to reach the total of 8. "DEFGH" encodes with a padding
  // character at its end, so decoding stops there and the text joined after it adds nothing.
  const std::vector<std::pair<std::string, UpdateProgress>> pieces = {
      {base64("A"), {1, 8, 13}},
      {"", {1, 8, 13}},  // nothing appended, progress still reported
      {base64("BC"), {3, 8, 38}},
      {base64("DEFGH") + base64("ignored"), {8, 8, 100}},
  };
  for (const auto& [data, want] : pieces) {
    SCOPED_TRACE(data);
    auto got = update_chunk(slot_, data);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(update_progress_json(*got), update_progress_json(want));
  }
  EXPECT_EQ(read_file(*path), "ABCDEFGH");
  struct stat st {};
  ASSERT_EQ(::stat(update_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the update directory is the user's alone";
}

TEST_F(UpdaterTest, ChunkWithoutADownloadOrWithBadTextChangesNothing) {
  EXPECT_EQ(update_chunk(slot_, "QUJD").error(), "no download in progress");
  // The text is checked before the slot: bad base64 is reported as such even when no download is
  // in progress.
  EXPECT_EQ(update_chunk(slot_, "QU-J").error(), "bad base64");

  auto path = update_begin(slot_, "a.deb", 0);
  ASSERT_TRUE(path);
  ASSERT_TRUE(update_chunk(slot_, "QUJD"));
  // The first four characters are good and would decode to "ABC". Nothing of them is appended,
  // because the whole text is checked before the first byte is written.
  EXPECT_EQ(update_chunk(slot_, "QUJD\xc3\xa9").error(), "bad base64");
  EXPECT_EQ(read_file(*path), "ABC");
  EXPECT_EQ(slot_.current->written, 3u);
  // "RA==" is the single byte "D". The download began with total 0, so its percentage stays -1.
  EXPECT_EQ(update_chunk(slot_, "RA==")->percent, -1);
}

// The name is checked before anything else is done. SetUp makes the temporary directory but not
// the update directory in it, so its absence afterwards shows that begin stopped in time. The last
// name has 129 characters, one too many.
TEST_F(UpdaterTest, RefusedNamesTouchNeitherTheDiskNorTheSlot) {
  for (const std::string& name : std::vector<std::string>{"x.exe/", "....", "setup.zip", std::string(125, 'a') + ".exe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(update_begin(slot_, name, 5));
  }
  EXPECT_FALSE(fs::exists(update_dir()));
  EXPECT_FALSE(slot_.current.has_value());
}

TEST_F(UpdaterTest, ANewBeginReplacesTheDownloadAndEmptiesASameNamedFile) {
  auto first = update_begin(slot_, "one.exe", 0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(update_chunk(slot_, base64("first")));
  auto second = update_begin(slot_, "two.msi", 0);
  ASSERT_TRUE(second);
  ASSERT_TRUE(update_chunk(slot_, base64("2")));
  // Replacing the download leaves the earlier file and its bytes on disk; only the slot moves on,
  // and its count starts again from zero.
  EXPECT_EQ(read_file(*first), "first");
  EXPECT_EQ(read_file(*second), "2");
  EXPECT_EQ(slot_.current->written, 1u);

  ASSERT_TRUE(update_begin(slot_, "one.exe", 0));
  EXPECT_EQ(read_file(*first), "");
  EXPECT_EQ(slot_.current->written, 0u);
}

TEST_F(UpdaterTest, ARemovedFileFailsTheChunkAndKeepsWritten) {
  auto path = update_begin(slot_, "a.exe", 0);
  ASSERT_TRUE(path);
  ASSERT_TRUE(update_chunk(slot_, base64("abc")));
  // The file goes away behind the slot's back. The next chunk opens the existing file only, so it
  // fails with error 2 (no such file), and written stays at the 3 bytes that were appended before.
  fs::remove(*path);
  auto got = update_chunk(slot_, base64("d"));
  ASSERT_FALSE(got);
  EXPECT_THAT(got.error(), HasSubstr("(os error 2)"));
  EXPECT_FALSE(fs::exists(*path)) << "appending never creates the file";
  EXPECT_EQ(slot_.current->written, 3u);
}

TEST_F(UpdaterTest, AnUpdateDirectoryOpenToOthersIsClosedFirst) {
  fs::create_directories(update_dir());
  // The mode is set in a step of its own because the umask would take bits away from a directory
  // as it is created.
  fs::permissions(update_dir(), fs::perms::all);
  ASSERT_TRUE(update_begin(slot_, "setup.exe", 0));
  EXPECT_EQ(fs::status(update_dir()).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
}

// Whatever sits under the installer's name that is not a plain file of the user's alone
// is refused at once, by begin and by every chunk, and stays as it was.
TEST_F(UpdaterTest, PlantedFilesAreRefusedPromptlyAndLeftAsTheyAre) {
  // Links and special files are refused for their type. A hard link and a file of another uid are
  // both regular files, so they are refused by the ownership message instead.
  const std::string not_regular = " is not a regular file", not_own = " is not this user's own";
  struct Row {
    std::string what;
    std::function<bool(const fs::path& at, const fs::path& victim)> plant;  // false: not possible here
    std::function<void(const fs::path& at, const fs::path& victim)> check_untouched;
    std::string error_end;
  };
  auto victim_intact = [](const fs::path&, const fs::path& victim) { EXPECT_EQ(read_file(victim), "keep me"); };
  // symlink_status looks at the entry itself without following or opening it; reading a FIFO here
  // would block.
  auto type_is = [](fs::file_type type) {
    return [type](const fs::path& at, const fs::path&) { EXPECT_EQ(fs::symlink_status(at).type(), type); };
  };
  const std::vector<Row> rows = {
      {"a link to another file",
       [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); return true; },
       victim_intact, not_regular},
      {"a second name of another file",
       [](const fs::path& at, const fs::path& victim) { fs::create_hard_link(victim, at); return true; },
       victim_intact, not_own},
      {"a FIFO that nobody reads", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; },
       type_is(fs::file_type::fifo), not_regular},
      {"a socket",
       [](const fs::path& at, const fs::path&) {
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // A path that leaves no room for the terminating NUL in sun_path cannot be bound, so the
         // row is left out.
         if (at.native().size() >= sizeof addr.sun_path) return false;
         std::memcpy(addr.sun_path, at.c_str(), at.native().size());
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         // bind creates the socket's entry in the file system, and the entry remains after the
         // descriptor is closed.
         bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
         ::close(fd);
         return bound;
       },
       type_is(fs::file_type::socket), not_regular},
      {"a directory", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); },
       type_is(fs::file_type::directory), not_regular},
      {"a device", [](const fs::path& at, const fs::path&) { return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       type_is(fs::file_type::character), not_regular},
      {"another user's file",
       [](const fs::path& at, const fs::path&) {
         write_file(at, "theirs");
         // Giving a file away needs privilege; without it the row is left out.
         return ::chown(at.c_str(), 65534, 65534) == 0;
       },
       [](const fs::path& at, const fs::path&) { EXPECT_EQ(read_file(at), "theirs"); }, not_own},
  };
  fs::create_directories(update_dir());
  const fs::path at = update_dir() / "setup.exe";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.what);
    const fs::path victim = dir_ / ("victim-" + std::to_string(i));
    write_file(victim, "keep me");

    // Already there when the download begins.
    fs::remove_all(at);
    // A plant that fails halfway, such as a file written but not given away, is cleared by
    // remove_all at the start of the next row.
    if (!r.plant(at, victim)) {
      std::fprintf(stderr, "cannot plant %s here; row left out\n", r.what.c_str());
      continue;
    }
    // The row before leaves its download in the slot. Emptied here, the slot shows whether the
    // refused begin put anything into it.
    slot_.current.reset();
    auto begun = update_begin(slot_, "setup.exe", 0);
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error(), "update file " + at.string() + r.error_end);
    EXPECT_FALSE(slot_.current.has_value());
    r.check_untouched(at, victim);

    // Put in the file's place between two chunks.
    fs::remove_all(at);
    ASSERT_TRUE(update_begin(slot_, "setup.exe", 0));
    ASSERT_TRUE(update_chunk(slot_, base64("ab")));
    fs::remove(at);
    ASSERT_TRUE(r.plant(at, victim));
    auto chunk = update_chunk(slot_, base64("cd"));
    ASSERT_FALSE(chunk);
    EXPECT_EQ(chunk.error(), "update file " + at.string() + r.error_end);
    // The refused chunk leaves the download in the slot with the 2 bytes of "ab" counted.
    EXPECT_EQ(slot_.current->written, 2u);
    r.check_untouched(at, victim);
  }
}

// Someone else may hold "tivar-update" in a shared temporary directory: the user's own
// directory beside it serves instead, and the other one is left alone.
TEST_F(UpdaterTest, AnUpdateDirectoryThatIsNotTheUsersOwnGivesWayToAPerUserOne) {
  const fs::path own = dir_ / "tmp" / ("tivar-update-" + std::to_string(::geteuid()));
  struct Row {
    std::string what;
    std::function<bool()> plant;  // false: not possible here
  };
  const std::vector<Row> rows = {
      {"a directory of uid 65534",
       [this] {
         fs::create_directory(update_dir());
         // The mode is already right, so the owner is the only thing wrong with this directory.
         fs::permissions(update_dir(), fs::perms::owner_all);
         return ::chown(update_dir().c_str(), 65534, 65534) == 0;
       }},
      {"a link to another directory",
       [this] {
         fs::create_directories(dir_ / "elsewhere");
         fs::create_directory_symlink(dir_ / "elsewhere", update_dir());
         return true;
       }},
      {"a plain file",
       [this] {
         write_file(update_dir(), "");
         return true;
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // remove_all deletes a link itself and not the directory it points to. The per-user directory
    // goes as well, so that each row sees begin create it.
    fs::remove_all(update_dir());
    fs::remove_all(own);
    if (!r.plant()) {
      std::fprintf(stderr, "cannot plant %s here; row left out\n", r.what.c_str());
      continue;
    }
    const auto planted = fs::symlink_status(update_dir());
    auto path = update_begin(slot_, "setup.exe", 6);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (own / "setup.exe").string());
    // The chunks name no path: they have to follow begin to the directory it settled on.
    ASSERT_TRUE(update_chunk(slot_, base64("abc")));
    ASSERT_TRUE(update_chunk(slot_, base64("def")));
    EXPECT_EQ(read_file(*path), "abcdef");
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);

    EXPECT_EQ(fs::symlink_status(update_dir()).type(), planted.type());
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "setup.exe"));
    if (planted.type() == fs::file_type::directory) {
      EXPECT_TRUE(fs::is_empty(update_dir()));
    }
  }
}

// There is no third choice after the per-user directory. Both names are links to a directory that
// does belong to the user, which shows that a link is refused whatever it leads to; the error
// names the second directory, the last one tried.
TEST_F(UpdaterTest, WhenThePerUserDirectoryIsNotTheUsersOwnEitherNothingIsWritten) {
  const fs::path own = dir_ / "tmp" / ("tivar-update-" + std::to_string(::geteuid()));
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", update_dir());
  fs::create_directory_symlink(dir_ / "elsewhere", own);
  auto path = update_begin(slot_, "setup.exe", 0);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), "update directory " + own.string() + " is not this user's own");
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
  EXPECT_FALSE(slot_.current.has_value());
}

}  // namespace
}  // namespace tivar::shell::test
