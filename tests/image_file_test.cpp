// Image text files (templates, SROM copies, dumps) and the topology file
// beside a template: the reading rules, the writer, the topology name and
// burnline's topology check.
#include "image_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input_file.h"
#include "ui.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;

// Takes the image by reference and copies it only once count is known, so a call that parses into
// the same image in its second argument still sees the filled bytes. count must not exceed the
// image's 512 bytes.
std::vector<std::uint8_t> Stored(const SromImage& image, std::size_t count) {
  return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The string route to the reading rules; ReadThroughFile is its counterpart over a stream, and the
// rule table runs both and expects the same bytes.
std::vector<std::uint8_t> Parse(std::string_view text) {
  SromImage image{};
  return Stored(image, ParseImageText(text, image));
}

// The same text read through a FILE*, as the programs read their files.
std::vector<std::uint8_t> ReadThroughFile(const std::string& text) {
  std::FILE* file = std::tmpfile();
  // EXPECT and a plain return stand here because gtest's ASSERT macros work only in functions that
  // return void.
  EXPECT_NE(file, nullptr);
  if (!file) return {};
  std::fwrite(text.data(), 1, text.size(), file);
  // A stream that was just written must be repositioned before it is read; this also flushes the
  // text and starts the reader at its first character.
  std::rewind(file);
  SromImage image{};
  const std::size_t count = ReadImageText(file, image);
  std::fclose(file);
  return Stored(image, count);
}

// Bytes step by 37 modulo 256: 0x0b, 0x30, 0x55 and so on. As 37 is odd, 256 neighbouring bytes
// all differ, so a lost or shifted byte shows up in a comparison.
std::vector<std::uint8_t> Pattern(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

// Gives exactly three characters per byte, the form the writer tests also expect: two lower-case
// digits, zero-padded, and a line feed.
std::string OnePerLine(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char line[8];
  for (const std::uint8_t b : bytes) {
    std::snprintf(line, sizeof line, "%02x\n", b);
    text += line;
  }
  return text;
}

// The same bytes in a deliberately different dress: upper case, blanks between pairs, DOS line
// ends and a comment per row. The comment text holds an "e", a hex digit that would shift the
// later pairs if comments were not skipped.
std::string SixteenPerLine(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
    // Indexes 15, 31, 47 and so on end a row; the other bytes are followed by a blank.
    text += (i % 16 == 15) ? "  ; next row\r\n" : " ";
  }
  return text;
}

// A fresh directory per test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so it needs this writable string, which afterwards holds
    // the real name.
    std::string name = (fs::temp_directory_path() / "fmt_test_XXXXXX").string();
    if (mkdtemp(name.data())) path_ = name;
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing out of a destructor. Symbolic links
    // are removed themselves, not followed, so a link to /dev/zero is harmless here.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  // A copy would make two destructors remove the same directory, the first while the other object
  // still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  // Creates the file or replaces its contents, so loops can reuse one name. Binary mode keeps
  // "\r\n" as given, and the temporary stream is closed at the end of its statement, before the
  // name is returned.
  std::string File(const std::string& name, const std::string& contents) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
  }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records what the shared code reports through Error().
class RecordingUi : public UserInterface {
 public:
  // Registers itself for its lifetime and hands the former interface back on destruction, so
  // instances must end in the reverse order of their creation. errors is declared before previous_
  // and is therefore already constructed when the object is registered.
  RecordingUi() : previous_(SetUserInterface(this)) {}
  ~RecordingUi() override { SetUserInterface(previous_); }
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;
  // Reports are joined without a separator, so an expected text is the plain concatenation of
  // everything reported.
  void Error(std::string_view text) override { errors += text; }
  bool Prompt(std::string_view) override { return false; }
  std::string errors;

 private:
  UserInterface* previous_;
};

// Things that are no regular files, made under a name: a FIFO (which no
// one writes), an endless device, a directory.
struct NotAFile {
  const char* name;
  // A plain function pointer, so the lambdas below must not capture. An ASSERT that fails inside
  // one leaves only the lambda; the calling test goes on.
  void (*make)(const std::string& path);
};
const NotAFile kNotFiles[] = {
    {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    {"directory", [](const std::string& path) { fs::create_directory(path); }},
};

}  // namespace

// ---- reading rules ----

TEST(ImageTextRead, Rules) {
  struct Case {
    const char* rule;
    // A std::string rather than a C string, because one case holds a NUL character and needs its
    // explicit length of 5.
    std::string text;
    std::vector<std::uint8_t> bytes;
  };
  // Digits pair up in the order they appear, whatever is skipped between them. "0x12 0x34" leaves
  // 0,1,2,0,3,4 and so 01 20 34, while "0x1a" leaves 0,1,a: the byte 01 and a single a, which is
  // dropped.
  const Case cases[] = {
      {"one byte per line", "00\n1a\nff\n", {0x00, 0x1A, 0xFF}},
      {"upper case reads as lower case", "1A\nFF\nAb\n", {0x1A, 0xFF, 0xAB}},
      {"comment to the line end", "1a ; 2b is a comment\n", {0x1A}},
      {"comment ends with its line", "1a;x 2b\n3c\n", {0x1A, 0x3C}},
      {"comment at end of file", "1a;2b", {0x1A}},
      {"pairs across separators", "1 a-2\tb\n", {0x1A, 0x2B}},
      {"pairs across line ends", "1\n\na\n", {0x1A}},
      {"0x contributes its 0", "0x1a\n", {0x01}},
      {"0x prefixes shift the pairs", "0x12 0x34\n", {0x01, 0x20, 0x34}},
      {"other letters skipped", "g1zz2Q\n", {0x12}},
      {"single digit at the end dropped", "abc", {0xAB}},
      {"DOS line ends", "1a\r\n2b\r\n", {0x1A, 0x2B}},
      {"bytes outside ASCII skipped", std::string("1\x80\xff\0a", 5), {0x1A}},
      {"empty file", "", {}},
      {"nothing but a comment", ";;; 00 11 22", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.text), c.bytes) << c.rule;
    EXPECT_EQ(ReadThroughFile(c.text), c.bytes) << c.rule << " (file)";
  }
}

TEST(ImageTextRead, OnePerLineAndSixteenPerLineAreTheSameImage) {
  for (const std::size_t size : {std::size_t{128}, std::size_t{512}}) {
    const std::vector<std::uint8_t> bytes = Pattern(size);
    EXPECT_EQ(ReadThroughFile(OnePerLine(bytes)), bytes);
    EXPECT_EQ(ReadThroughFile(SixteenPerLine(bytes)), bytes);
  }
}

TEST(ImageTextRead, MoreThan512PairsGiveTheFirst512) {
  for (const std::size_t pairs : {std::size_t{513}, std::size_t{700}, std::size_t{5000}}) {
    const std::vector<std::uint8_t> bytes = Pattern(pairs);
    // The expected result ends at byte 511; what follows in the text must neither be stored nor
    // counted.
    const std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + 512);
    EXPECT_EQ(Parse(OnePerLine(bytes)), first) << pairs;
    EXPECT_EQ(ReadThroughFile(SixteenPerLine(bytes)), first) << pairs;
  }
}

TEST(ImageTextRead, ReadingStopsRightAfterThe512thByte) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // 512 lines are 1536 characters. The 512th byte is complete after 1535 of them, so the stream
  // must stand on the last line feed; a reader that looked one character ahead would have
  // swallowed it.
  const std::string text = OnePerLine(Pattern(512)) + "rest\n";
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  SromImage image{};
  EXPECT_EQ(ReadImageText(file, image), 512u);
  EXPECT_EQ(std::fgetc(file), '\n');  // the line end of the 512th line
  EXPECT_EQ(std::fgetc(file), 'r');
  std::fclose(file);
}

TEST(ImageTextRead, ThreeHundredPairsAreThreeHundredBytesWithZerosAfter) {
  SromImage image;
  image.fill(0xEE);  // the reader clears the buffer first
  const std::vector<std::uint8_t> bytes = Pattern(300);
  // 300 is returned as it is: the parser counts bytes and does not judge whether that is a usable
  // image size.
  ASSERT_EQ(ParseImageText(OnePerLine(bytes), image), 300u);
  EXPECT_EQ(Stored(image, 300), bytes);
  EXPECT_TRUE(std::all_of(image.begin() + 300, image.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(ImageTextRead, NoFileReadsNothing) {
  SromImage image;
  // Filled with a non-zero value to show that the image is cleared even when there is no file to
  // read.
  image.fill(0xEE);
  EXPECT_EQ(ReadImageText(nullptr, image), 0u);
  EXPECT_EQ(image, SromImage{});
}

TEST(ImageTextRead, IncrementalReaderRefusesInputOnceFull) {
  SromImage image{};
  ImageTextReader reader(image);
  // The first digit of a pair waits in the reader until the second arrives, even across a comment
  // and a line end.
  EXPECT_TRUE(reader.Feed('0'));
  EXPECT_TRUE(reader.Feed(';'));
  EXPECT_TRUE(reader.Feed('5'));  // inside the comment
  EXPECT_TRUE(reader.Feed('\n'));
  EXPECT_TRUE(reader.Feed('7'));
  EXPECT_EQ(reader.bytes(), 1u);
  EXPECT_EQ(image[0], 0x07);  // the pair 0, 7 spans the comment

  // Adds bytes 1 to 510 to the one already stored, 511 in all, so that the next pair is the last
  // that fits.
  for (std::size_t i = 1; i < 511; ++i) {
    reader.Feed('a');
    ASSERT_TRUE(reader.Feed('b'));
  }
  // Half of the last pair is still accepted; the answer changes only with the digit that completes
  // byte 512.
  EXPECT_TRUE(reader.Feed('c'));
  EXPECT_FALSE(reader.Feed('d'));  // the 512th byte: stop
  EXPECT_TRUE(reader.full());
  // Further digits are refused without effect: the count stays at 512 and the last byte keeps its
  // 0xCD.
  EXPECT_FALSE(reader.Feed('e'));
  EXPECT_FALSE(reader.Feed('f'));
  EXPECT_EQ(reader.bytes(), 512u);
  EXPECT_EQ(image[511], 0xCD);
}

// ---- writer ----

TEST(ImageTextWrite, OneLowerCaseLinePerByte) {
  TempDir dir;
  const fs::path name = dir.path() / "dump.txt";
  std::FILE* file = std::fopen(name.c_str(), "w");
  ASSERT_NE(file, nullptr);
  const std::uint8_t bytes[] = {0x00, 0x1A, 0xFF, 0x09};
  EXPECT_TRUE(WriteImageText(file, bytes));
  // Closed before Contents opens the file by name, since a second stream sees only what has left
  // this one's buffer.
  std::fclose(file);
  EXPECT_EQ(Contents(name), "00\n1a\nff\n09\n");
}

TEST(ImageTextWrite, WrittenImagesReadBackTheSame) {
  for (const std::size_t size : {std::size_t{128}, std::size_t{512}}) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::vector<std::uint8_t> bytes = Pattern(size);
    EXPECT_TRUE(WriteImageText(file, bytes));
    // Two digits and a line feed per byte: 384 characters for 128 bytes, 1536 for 512.
    EXPECT_EQ(std::ftell(file), static_cast<long>(3 * size));
    std::rewind(file);
    SromImage image{};
    EXPECT_EQ(Stored(image, ReadImageText(file, image)), bytes);
    std::fclose(file);
  }
}

TEST(ImageTextWrite, FullDiskIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::vector<std::uint8_t> bytes = Pattern(128);
  for (const bool buffered : {true, false}) {
    std::FILE* file = std::fopen("/dev/full", "w");
    ASSERT_NE(file, nullptr);
    // Must come before any other operation on the stream. Unbuffered, the write itself fails;
    // buffered, 384 characters fit into a usual stdio buffer and the error appears only on a
    // flush, so the writer has to flush before it reports success.
    if (!buffered) std::setvbuf(file, nullptr, _IONBF, 0);
    EXPECT_FALSE(WriteImageText(file, bytes)) << (buffered ? "buffered" : "unbuffered");
    std::fclose(file);
  }
  EXPECT_FALSE(WriteImageText(nullptr, bytes));
}

// ---- topology file name ----

TEST(TopologyName, FromTheFirstDotOfTheFileName) {
  struct Case {
    std::string image;
    std::optional<std::string> topology;
  };
  // Only dots after the last slash count: "/srv/tpl.d/board.v2.txt" passes over the one in "tpl.d"
  // and is cut at "board". Without a dot in the file name there is no topology name at all, rather
  // than one with ".top" added.
  const Case cases[] = {
      {"eb.txt", "eb.top"},
      {"a.b.txt", "a.top"},
      {"a.", "a.top"},
      {"a.top", "a.top"},
      {"../tpl/a.b.txt", "../tpl/a.top"},
      {"./a.txt", "./a.top"},
      {"/srv/tpl.d/board.v2.txt", "/srv/tpl.d/board.top"},
      {"template", std::nullopt},
      {"tpl.d/template", std::nullopt},
      {"tpl/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TopologyName(c.image), c.topology) << c.image;
}

// ---- burnline's topology check ----

TEST(SanityCheck, FirstLineAgainstTheControllerCode) {
  struct Case {
    std::string topology;
    std::uint16_t code;
    // 1 for a match and 0 for a different code; the tests below expect -1 when no number could be
    // read.
    int result;
  };
  // The text is read as hexadecimal, at most four characters of it: "00090" gives 0009 and
  // matches. "-009" still counts as a number, hence 0 and not -1, but not as 9.
  const Case cases[] = {
      {"0009\n", 0x0009, 1},  // QS6700
      {"0009\n", 0x0014, 0},       {"0009\n", 0x0019, 0},
      {"0009\n", 0x4919, 0},       {"4919\n", 0x4919, 1},
      {"4919\n", 0x4819, 0},       {"0019\n4919\n", 0x4919, 0},  // only the first line counts
      {"0019\n4919\n", 0x0019, 1}, {"2019", 0x2019, 1},          // no line end
      {"4119\r\n", 0x4119, 1},     {"\n\n  0014\n", 0x0014, 1},  // white space before the number
      {"00090\n", 0x0009, 1},                                    // four characters at most
      {"-009\n", 0x0009, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    RecordingUi ui;
    dir.File("board.top", c.topology);
    // This template is never created: the check needs its name only, from which it derives
    // board.top.
    const std::string template_name = (dir.path() / "board.v4.txt").string();
    EXPECT_EQ(SanityCheck(ui, template_name, c.code), c.result) << c.topology;
    EXPECT_EQ(ui.errors, "") << c.topology;
    EXPECT_EQ(Contents(dir.path() / "board.top"), c.topology) << "topology file changed";
  }
}

TEST(SanityCheck, UnreadableTopologyIsAReadingError) {
  TempDir dir;
  // None of these begins with a number. The comment rule of image texts does not apply to ";0009",
  // and "x" is not passed over to reach the number on the next line.
  for (const std::string topology : {"", "\n\n\n", "zz\n", ";0009\n", "x\n0009\n"}) {
    RecordingUi ui;
    dir.File("a.top", topology);
    EXPECT_EQ(SanityCheck(ui, (dir.path() / "a.txt").string(), 0x0009), -1) << topology;
    EXPECT_EQ(ui.errors, "Error reading topology file") << topology;
  }
}

TEST(SanityCheck, MissingTopologyFile) {
  TempDir dir;
  dir.File("a.txt", "00\n");
  RecordingUi ui;
  EXPECT_EQ(SanityCheck(ui, (dir.path() / "a.txt").string(), 0x0009), -1);
  EXPECT_EQ(ui.errors, "Unable to open topology file");
  // A failed check must not leave an empty topology file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "a.top"));
}

TEST(SanityCheck, TemplateNameWithoutDotFailsHarmlessly) {
  TempDir dir;
  const std::string template_name = dir.File("template", "00\n");
  dir.File("template.top", "0009\n");  // not the topology file of "template"
  RecordingUi ui;
  EXPECT_EQ(SanityCheck(ui, template_name, 0x0009), -1);
  EXPECT_EQ(ui.errors, "Unable to open topology file");
  EXPECT_EQ(Contents(template_name), "00\n");
  // The two files made above and nothing else: the failed check created no file under some other
  // name.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

// Something that is no regular file in place of the topology file: named,
// and never waited for (a FIFO without a writer would hold the open).
TEST(SanityCheck, NoRegularFileInPlaceOfTheTopologyFile) {
  for (const NotAFile& kind : kNotFiles) {
    // A new directory for each kind, because all of them are made under the same name.
    TempDir dir;
    const std::string topology = (dir.path() / "a.top").string();
    kind.make(topology);
    RecordingUi ui;
    EXPECT_EQ(SanityCheck(ui, (dir.path() / "a.txt").string(), 0x0009), -1) << kind.name;
    EXPECT_EQ(ui.errors,
              "Error : " + topology + " is not a regular file.\nUnable to open topology file")
        << kind.name;
  }
}

// ---- input files ----

TEST(ReadInputFile, ARegularFileIsReadUpToTheLimit) {
  TempDir dir;
  const std::string name = dir.File("a.txt", "0123456789");
  struct Case {
    std::size_t limit;
    std::string text;
    bool cut;
  };
  // cut tells whether text was left unread, so a limit equal to the file's length, 10 here, is not
  // a cut. With limit 0 the read still succeeds, with empty text and cut set.
  for (const Case& c : {Case{100, "0123456789", false}, Case{10, "0123456789", false},
                        Case{4, "0123", true}, Case{0, "", true}}) {
    const InputText read = ReadInputFile(name, c.limit);
    EXPECT_TRUE(read.ok()) << c.limit;
    EXPECT_EQ(read.text, c.text) << c.limit;
    EXPECT_EQ(read.cut, c.cut) << c.limit;
  }
  // Past the reader's own chunks too.
  const std::string big = dir.File("big.txt", std::string(10000, 'x'));
  const InputText read = ReadInputFile(big, 9000);
  EXPECT_EQ(read.text, std::string(9000, 'x'));
  EXPECT_TRUE(read.cut);
}

TEST(ReadInputFile, OnlyARegularFileIsTaken) {
  // The refusal must not depend on the update argument.
  for (const bool update : {false, true}) {
    for (const NotAFile& kind : kNotFiles) {
      TempDir dir;
      const std::string name = (dir.path() / "in.txt").string();
      kind.make(name);
      const InputText read = ReadInputFile(name, 4096, update);
      EXPECT_EQ(read.fault, InputFault::kNotRegular) << kind.name << ", update " << update;
      EXPECT_EQ(read.text, "") << kind.name;
    }
  }
  TempDir dir;
  const InputText missing = ReadInputFile((dir.path() / "missing.txt").string(), 4096);
  // A missing file is told apart from one of the wrong kind, and the system's error number is kept
  // for the caller.
  EXPECT_EQ(missing.fault, InputFault::kCannotOpen);
  EXPECT_EQ(missing.error, ENOENT);
}

// A file with more than 512 byte pairs is a 4K image of its first 512 bytes,
// however much follows; one whose 512th byte lies beyond the characters read
// is not known to be an image at all.
TEST(LoadImageText, ReadsAtMostTheLargestImageFromABoundedText) {
  const std::vector<std::uint8_t> bytes = Pattern(513);
  const std::string image_text = OnePerLine(bytes);
  // Longer than the reading limit by itself, so whatever follows it in a text is never read.
  const std::string megabytes(kMostImageTextChars + 10, ' ');
  struct Case {
    const char* name;
    std::string text;
    std::size_t bytes;
    bool too_long;
  };
  // The position of the blanks decides. After 512 bytes the image is already full and the cut does
  // not matter, nor is the trailing "ff" reached; before them no digit is read at all, giving 0
  // bytes and too_long.
  const Case cases[] = {
      {"513 pairs", image_text, 512, false},
      {"a long comment after the image", image_text + ";" + megabytes + "\n", 512, false},
      {"megabytes of blanks after the image", image_text + megabytes + "ff\n", 512, false},
      {"megabytes of blanks before the image", megabytes + image_text, 0, true},
      {"128 pairs", OnePerLine(Pattern(128)), 128, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string name = dir.File("t.txt", c.text);
    SromImage image{};
    const ImageFileRead read = LoadImageText(name, image);
    // Being too long is no input fault: the file was opened and read, and too_long alone reports
    // it.
    EXPECT_EQ(read.fault, InputFault::kNone) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
    EXPECT_EQ(read.too_long, c.too_long) << c.name;
    if (c.bytes == 512) {
      EXPECT_EQ(image.BigSROM, 1) << c.name;
      EXPECT_EQ(Stored(image, 512), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 512))
          << c.name;
    }
  }
}
