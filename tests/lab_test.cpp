// The bundled example lab (examples/lab): the simulated machine, its SROM
// images, the production templates with their topology files, the address
// files and the tuples file. Every image must read with the image reader,
// check good by its CRCs, carry a controller table that names the lab's
// controllers and info leaves laid out as their model's driver reads them,
// so that burnline and the editor decode them without complaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/crc.h"
#include "common/dev.h"
#include "common/idblock.h"
#include "common/image_file.h"
#include "common/oldform.h"
#include "common/utildefs.h"

using namespace srom;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const fs::path kLab = fs::path(SOURCE_DIR) / "examples" / "lab";

// The image's size decides where CheckCRC and HasMagicBlock look; an image
// file read whole (512 bytes) is a 4K image.
int BigFor(std::size_t image_size) {
  return image_size == kBigSromBytes ? 1 : 0;
}

struct LoadedImage {
  SromImage image{};
  std::size_t size = 0;
};

LoadedImage LoadImage(const fs::path& path) {
  LoadedImage loaded;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
  if (file) loaded.size = ReadImageText(file.get(), loaded.image);
  return loaded;
}

std::vector<std::uint16_t> ReadTopology(const fs::path& path) {
  std::vector<std::uint16_t> codes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    codes.push_back(static_cast<std::uint16_t>(std::stoul(line, nullptr, 16)));
  return codes;
}

json LoadMachine() {
  std::ifstream in(kLab / "machine.json");
  return json::parse(in);
}

unsigned Hex(const json& value) {
  return static_cast<unsigned>(std::stoul(value.get<std::string>(), nullptr, 16));
}

// The controller code that discovery gives a controller of the machine file.
std::uint16_t CodeOf(const json& controller) {
  const auto device_id = static_cast<std::uint16_t>(Hex(controller["device_id"]));
  if (device_id != 0x0019) return device_id;
  return CodeForRevision(static_cast<std::uint8_t>(Hex(controller["revision"])));
}

// The controllers of the machine file that are wired to `srom`.
std::vector<json> ControllersOf(const json& machine, const std::string& srom) {
  std::vector<json> found;
  for (const json& c : machine["controllers"])
    if (c["srom"] == srom) found.push_back(c);
  return found;
}

IeeeAddr ParseAddress(const std::string& text) {
  IeeeAddr address{};
  unsigned b[6] = {};
  EXPECT_EQ(std::sscanf(text.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x", &b[0], &b[1], &b[2], &b[3], &b[4],
                        &b[5]),
            6)
      << text;
  for (int i = 0; i < 6; ++i) address[i] = static_cast<std::uint8_t>(b[i]);
  return address;
}

std::uint64_t AsNumber(const IeeeAddr& a) {
  std::uint64_t n = 0;
  for (const std::uint8_t b : a) n = (n << 8) | b;
  return n;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- The info-leaf layouts, as the drivers of each model read them ---------

enum class Family { QS6601, QS6700, QS6800, QS6900, QS6950 };

Family FamilyOf(std::uint16_t code) {
  switch (code) {
    case 0x0009:
      return Family::QS6700;
    case 0x0014:
      return Family::QS6601;
    case 0x0019:
      return Family::QS6800;
    case 0x2019:
      return Family::QS6900;
    default:
      return Family::QS6950;
  }
}

const std::set<std::uint16_t> kQS6601ConnTypes = {0x0000, 0x0100, 0x0204, 0x0400, 0x0001,
                                                  0x0002, 0x0800, 0x0900, 0xFFFF};
const std::set<std::uint16_t> kLaterConnTypes = {
    0x0000, 0x0100, 0x0204, 0x0001, 0x0002, 0x0800, 0x8800, 0x0003, 0x0205, 0x0006,
    0x0007, 0x0208, 0x0009, 0x020A, 0x000D, 0x020E, 0x000F, 0x0010, 0x0211, 0xFFFF};

std::set<unsigned> Media(Family f) {
  switch (f) {
    case Family::QS6601:
      return {0, 1, 2, 4};
    case Family::QS6800:
      return {0, 1, 2, 4, 9, 10, 13, 14, 15};
    default:
      return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15};
  }
}

// Reads a leaf byte by byte; every position is checked against the leaf area
// (below `limit`: 126 in the plain layout, 94 in the Magic Packet layout).
class LeafReader {
 public:
  LeafReader(const SromImage& image, std::size_t offset, std::size_t limit)
      : image_(image), p_(offset), limit_(limit) {}
  unsigned Byte() {
    if (p_ >= limit_) throw std::out_of_range("leaf runs past byte " + std::to_string(limit_ - 1));
    return image_[p_++];
  }
  unsigned Word() {
    const unsigned low = Byte();
    return low | (Byte() << 8);
  }
  void Skip(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Byte();
  }
  std::size_t position() const { return p_; }

 private:
  const SromImage& image_;
  std::size_t p_;
  std::size_t limit_;
};

std::string Fail(const std::string& what, std::size_t at) {
  return what + " at byte " + std::to_string(at);
}

// Walks the QS6700 leaf: connection type, general-purpose control byte,
// block count, compact (4-byte) and extended blocks, a reset block last.
std::string WalkQS6700(LeafReader& r) {
  if (!kLaterConnTypes.count(static_cast<std::uint16_t>(r.Word())))
    return Fail("connection type", r.position());
  r.Byte();  // general-purpose control
  const unsigned count = r.Byte();
  if (count == 0) return "no blocks";
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t start = r.position();
    const unsigned first = r.Byte();
    if (!(first & 0x80)) {
      if (!Media(Family::QS6700).count(first & 0x3F)) return Fail("media code", start);
      r.Skip(3);  // general-purpose data, command word
      continue;
    }
    const unsigned length = first & 0x7F;
    const unsigned type = r.Byte();
    unsigned expected = 0;
    if (type == 0) {
      if (!Media(Family::QS6700).count(r.Byte() & 0x3F)) return Fail("media code", start);
      r.Skip(3);
      expected = 5;
    } else if (type == 1) {
      r.Byte();  // PHY number
      const unsigned n = r.Byte();
      r.Skip(n);
      const unsigned m = r.Byte();
      r.Skip(m + 8);
      expected = 12 + n + m;
    } else if (type == 5) {
      if (i + 1 != count) return Fail("reset block not last", start);
      const unsigned k = r.Byte();
      r.Skip(2 * k);
      expected = 2 * k + 2;
    } else {
      return Fail("block type", start);
    }
    if (length != expected) return Fail("block length", start);
  }
  return {};
}

// Walks the QS6800/QS6900/QS6950 leaf: connection type, block count and only
// extended blocks: SIA (2), PHY (3), SYM (4), reset (5), GPR (6).
std::string WalkLater(LeafReader& r, Family family) {
  if (!kLaterConnTypes.count(static_cast<std::uint16_t>(r.Word())))
    return Fail("connection type", r.position());
  const unsigned count = r.Byte();
  if (count == 0) return "no blocks";
  unsigned media = 0;
  bool device_block_seen = false;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t start = r.position();
    const unsigned first = r.Byte();
    if (!(first & 0x80)) return Fail("non-extended block", start);
    const unsigned length = first & 0x7F;
    const unsigned type = r.Byte();
    unsigned expected = 0;
    if (type == 2 || (type == 4 && family != Family::QS6800)) {
      if (device_block_seen) return Fail("medium after a reset or GPR block", start);
      const unsigned code = r.Byte();
      if (!Media(family).count(code & 0x3F)) return Fail("media code", start);
      const bool ext = code & 0x40;
      r.Skip((ext ? 6 : 0) + 4 + (type == 4 ? 2 : 0));
      expected = (type == 4 ? 8 : 6) + (ext ? 6 : 0);
      ++media;
    } else if (type == 3) {
      if (device_block_seen) return Fail("PHY after a reset or GPR block", start);
      r.Byte();  // PHY number
      const unsigned n = r.Byte();
      r.Skip(2 * n);
      const unsigned m = r.Byte();
      r.Skip(2 * m + 9);
      expected = 13 + 2 * n + 2 * m;
      ++media;
    } else if (type == 5) {
      if (family != Family::QS6950 && i + 1 != count) return Fail("reset block not last", start);
      const unsigned k = r.Byte();
      r.Skip(2 * k);
      expected = 2 * k + 2;
      device_block_seen = true;
    } else if (type == 6 && family == Family::QS6950) {
      const unsigned mask = r.Byte();
      if ((mask & 0x0F) == 0 || (mask & 0xF0) != 0) return Fail("GPR mask", start);
      const unsigned k = r.Byte();
      r.Skip(2 * k);
      expected = 2 * k + 3;
      device_block_seen = true;
    } else {
      return Fail("block type", start);
    }
    if (length != expected) return Fail("block length", start);
  }
  if (media == 0) return "no medium";
  return {};
}

// Walks the QS6601 leaf: connection type, media count 1-4, one-byte media
// blocks with six bytes of CSR13-CSR15 when bit 6 is set.
std::string WalkQS6601(LeafReader& r) {
  if (!kQS6601ConnTypes.count(static_cast<std::uint16_t>(r.Word())))
    return Fail("connection type", r.position());
  const unsigned count = r.Byte();
  if (count == 0 || count > Media(Family::QS6601).size()) return "media count";
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t start = r.position();
    const unsigned code = r.Byte();
    if (!Media(Family::QS6601).count(code & 0x3F)) return Fail("media code", start);
    if (code & 0x40) r.Skip(6);
  }
  return {};
}

// Empty when the leaf at `offset` follows the layout of the model of `code`.
std::string CheckLeaf(const SromImage& image, std::size_t offset, std::uint16_t code,
                      std::size_t limit) {
  LeafReader r(image, offset, limit);
  try {
    const Family family = FamilyOf(code);
    std::string fault = family == Family::QS6700   ? WalkQS6700(r)
                        : family == Family::QS6601 ? WalkQS6601(r)
                                                   : WalkLater(r, family);
    // The position just past the leaf is still checked by the readers.
    if (fault.empty() && r.position() >= limit) fault = Fail("leaf ends too late", r.position());
    return fault;
  } catch (const std::out_of_range& e) {
    return e.what();
  }
}

// --- The lab's valid images ------------------------------------------------

enum class Layout { Plain, Magic };

struct LabImage {
  const char* file;  // relative to examples/lab
  std::size_t size;  // bytes the reader must find
  Layout layout;
  const char* board;  // the SROM of machine.json it is for
};

const LabImage kValidImages[] = {
    {"qs6700.srom", 128, Layout::Plain, "qs6700"},
    {"qs6900.srom", 128, Layout::Plain, "qs6900"},
    {"templates/qs6700.txt", 128, Layout::Plain, "qs6700"},
    {"templates/qs6900.txt", 128, Layout::Plain, "qs6900"},
    {"templates/qs6601.txt", 128, Layout::Plain, "qs6601"},
    {"templates/qs6950-magic.txt", 128, Layout::Magic, "qs6950"},
    {"templates/qs6950-4k.txt", 512, Layout::Plain, "qs6950"},
};
constexpr const char* kLegacyImage = "qs6601.srom";
// The blank 93C66 of the CardBus board: absent, or all FFh (checked with the
// machine file).
constexpr const char* kBlankImage = "qs6950.srom";

// The codes of an image's controllers in controller-table order: from the
// topology file for a template, from the machine file for an SROM image
// (each table entry names a controller by its device number).
std::vector<std::uint16_t> TableCodes(const LabImage& lab, const SromImage& image,
                                      const json& machine) {
  const std::string file = lab.file;
  if (file.ends_with(".txt")) {
    const std::optional<std::string> topology = TopologyName((kLab / file).string());
    return topology ? ReadTopology(*topology) : std::vector<std::uint16_t>{};
  }
  std::vector<std::uint16_t> codes;
  const std::vector<json> wired = ControllersOf(machine, lab.board);
  for (unsigned i = 0; i < image[19]; ++i) {
    const unsigned device = image[26 + 3 * i];
    for (const json& c : wired)
      if (wired.size() == 1 || c["device"].get<unsigned>() == device) codes.push_back(CodeOf(c));
  }
  return codes;
}

TEST(LabImages, EveryImageInTheFolderIsCheckedHere) {
  std::set<std::string> listed = {kLegacyImage, kBlankImage};
  for (const LabImage& lab : kValidImages) listed.insert(lab.file);
  for (const fs::path& dir : {kLab, kLab / "templates"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".srom" && ext != ".txt") continue;
      const std::string name = fs::relative(entry.path(), kLab).generic_string();
      EXPECT_TRUE(listed.count(name)) << name << " is in the lab but no test checks it";
    }
  }
}

TEST(LabImages, EveryValidImageReadsAndChecksGood) {
  for (const LabImage& lab : kValidImages) {
    SCOPED_TRACE(lab.file);
    const LoadedImage loaded = LoadImage(kLab / lab.file);
    ASSERT_EQ(loaded.size, lab.size);
    const SromImage& image = loaded.image;
    EXPECT_EQ(image.BigSROM, BigFor(loaded.size));

    EXPECT_EQ(CheckCRC(image), 1);
    const std::span<const std::uint8_t> bytes(image);
    const bool plain_crc = ROMCRC(bytes.first(126)) == GetWord(image, 126);
    if (lab.layout == Layout::Plain) {
      EXPECT_TRUE(plain_crc);
      // Byte 126 is the ROM CRC, not a block CRC-8: no Magic Packet block
      // may seem to be present where the readers look for one.
      EXPECT_FALSE(HasMagicBlock(image));
    } else {
      // Readers must take this one in the Magic Packet layout, which they
      // accept only in format version 4.
      EXPECT_FALSE(plain_crc);
      EXPECT_EQ(ROMCRC(bytes.first(94)), GetWord(image, 94));
      EXPECT_TRUE(HasMagicBlock(image));
      EXPECT_EQ(image[18], 4);
    }
    EXPECT_TRUE(NullIDBlock(image) || CheckIDBlockCRC(image));
    EXPECT_GE(image[18], 1);
    EXPECT_LE(image[18], 4);
    // A CardBus CIS pointer makes version 4 the lowest admissible one.
    if (image[4] != 0) {
      EXPECT_EQ(image[18], 4);
    }
    EXPECT_GE(image[19], 1);
  }
}

TEST(LabImages, ControllerTablesNameTheLabsControllersAndTheirLeaves) {
  const json machine = LoadMachine();
  for (const LabImage& lab : kValidImages) {
    SCOPED_TRACE(lab.file);
    const LoadedImage loaded = LoadImage(kLab / lab.file);
    const SromImage& image = loaded.image;
    const unsigned count = image[19];
    const std::vector<std::uint16_t> codes = TableCodes(lab, image, machine);
    ASSERT_EQ(codes.size(), count);

    const std::size_t first_leaf = 27 + 3 * count;
    const std::size_t limit = lab.layout == Layout::Magic ? 94 : 126;
    if (count == 1) {
      EXPECT_EQ(image[26], 0) << "one controller has device number 0";
    }
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t leaf = GetWord(image, 27 + 3 * i);
      EXPECT_GE(leaf, first_leaf);
      EXPECT_EQ(CheckLeaf(image, leaf, codes[i], limit), "") << "controller " << i;
    }
    EXPECT_EQ(GetWord(image, 27), first_leaf) << "the first leaf follows the table";
  }
}

TEST(LabImages, TwoPortBoardListsItsDeviceNumbersAndSharesOneLeaf) {
  const json machine = LoadMachine();
  const std::vector<json> ports = ControllersOf(machine, "qs6900");
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0]["bus"], ports[1]["bus"]);
  EXPECT_EQ(ports[0]["function"], ports[1]["function"]);
  std::set<unsigned> wired;
  for (const json& c : ports) wired.insert(c["device"].get<unsigned>());

  for (const char* file : {"qs6900.srom", "templates/qs6900.txt"}) {
    SCOPED_TRACE(file);
    const LoadedImage loaded = LoadImage(kLab / file);
    const SromImage& image = loaded.image;
    ASSERT_EQ(image[19], 2);
    EXPECT_EQ(image[26], 4);
    EXPECT_EQ(image[29], 5);
    EXPECT_EQ((std::set<unsigned>{image[26], image[29]}), wired);
    EXPECT_EQ(GetWord(image, 27), GetWord(image, 30)) << "equal leaves are stored once";
  }
}

TEST(LabImages, LegacyBoardHoldsOnlyTheOldAddressLayout) {
  const LoadedImage loaded = LoadImage(kLab / kLegacyImage);
  ASSERT_EQ(loaded.size, 128u);
  EXPECT_EQ(loaded.image.BigSROM, 0);
  OldFormData data;
  EXPECT_EQ(IsFormVerIntermediate1(loaded.image, &data), 1);
  EXPECT_EQ(data.address, ParseAddress("02-00-5e-0f-00-10"));
  EXPECT_EQ(CheckCRC(loaded.image), 0);

  const json machine = LoadMachine();
  const std::vector<json> board = ControllersOf(machine, "qs6601");
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(CodeOf(board[0]), 0x0014);
}

TEST(LabTemplates, TopologyFilesMatchTheBoardsTheyAreFor) {
  const json machine = LoadMachine();
  for (const LabImage& lab : kValidImages) {
    const std::string file = lab.file;
    if (!file.ends_with(".txt")) continue;
    SCOPED_TRACE(file);
    const fs::path path = kLab / file;
    EXPECT_EQ(std::count(file.begin(), file.end(), '.'), 1)
        << "one dot, so the topology name is plain";
    const std::optional<std::string> topology = TopologyName(path.string());
    ASSERT_TRUE(topology);
    const std::string text = ReadFile(*topology);
    const std::vector<std::uint16_t> codes = ReadTopology(*topology);
    ASSERT_FALSE(codes.empty());

    std::string expected_text;
    const std::vector<json> wired = ControllersOf(machine, lab.board);
    ASSERT_EQ(codes.size(), wired.size());
    for (const std::uint16_t code : codes) {
      EXPECT_NE(FindModel(code), nullptr) << std::hex << code;
      char line[8];
      std::snprintf(line, sizeof line, "%04x\n", code);
      expected_text += line;
    }
    EXPECT_EQ(text, expected_text) << "one \"%04x\\n\" line per controller";
    for (const json& c : wired) EXPECT_EQ(SanityCheck(path.string(), CodeOf(c)), 1);
  }
}

TEST(LabTemplates, CardBusTemplatesPointAtTuplesThatFit) {
  for (const char* file : {"templates/qs6950-magic.txt", "templates/qs6950-4k.txt"}) {
    SCOPED_TRACE(file);
    const LoadedImage loaded = LoadImage(kLab / file);
    EXPECT_EQ(loaded.image[4], 0x02) << "tuples in the SROM";
    EXPECT_EQ(loaded.image[5] * 8 - 512, 128) << "Ethernet tuples at 80h";
  }

  // The tuples file: hexadecimal pairs, a chain of code, link, body that
  // ends with CISTPL_END and fits between 128 and the Magic Packet block.
  const std::string text = ReadFile(kLab / "tuples" / "ethernet.txt");
  std::vector<unsigned> tuples;
  int high = -1;
  for (const char c : text) {
    const int digit = std::isxdigit(static_cast<unsigned char>(c))
                          ? std::stoi(std::string(1, c), nullptr, 16)
                          : -1;
    if (digit < 0) {
      EXPECT_TRUE(std::isspace(static_cast<unsigned char>(c))) << "a tuples file has no comments";
      continue;
    }
    if (high < 0) {
      high = digit;
    } else {
      tuples.push_back(static_cast<unsigned>(high * 16 + digit));
      high = -1;
    }
  }
  EXPECT_EQ(high, -1) << "no digit left over";
  ASSERT_FALSE(tuples.empty());
  EXPECT_EQ(tuples[0], 0x13u) << "a CardBus CIS starts with CISTPL_LINKTARGET";
  std::size_t p = 0;
  while (p < tuples.size() && tuples[p] != 0xFF) {
    ASSERT_LT(p + 1, tuples.size());
    p += 2 + tuples[p + 1];
  }
  EXPECT_EQ(p + 1, tuples.size()) << "the chain ends with CISTPL_END, the file's last byte";
  EXPECT_LT(128 + tuples.size(), 480u);
}

TEST(LabTemplates, MagicTemplateStaysValidWhereTheFourKPartKeepsTheBlock) {
  // Bytes 0-95 stay, the block at 96-127 moves to 480-511: the ROM CRC at
  // 94-95 and the block's CRC-8 travel with their bytes.
  const LoadedImage loaded = LoadImage(kLab / "templates/qs6950-magic.txt");
  SromImage moved{};
  std::copy_n(loaded.image.begin(), 96, moved.begin());
  std::copy_n(loaded.image.begin() + 96, 32, moved.begin() + 480);
  moved.BigSROM = BigFor(kBigSromBytes);
  EXPECT_EQ(CheckCRC(moved), 1);
  EXPECT_TRUE(HasMagicBlock(moved));
  // On the 4K part as read, the block is not yet where a 4K image keeps it.
  SromImage as_read = loaded.image;
  as_read.BigSROM = 1;
  EXPECT_EQ(CheckCRC(as_read), 2);
}

TEST(LabMachine, MachineFileDescribesTheFourBoards) {
  const json machine = LoadMachine();
  EXPECT_TRUE(machine["pci_bios"].get<bool>());
  EXPECT_FALSE(machine["memory_manager"].get<bool>());
  const json& sroms = machine["sroms"];

  std::set<unsigned> io_bases;
  std::set<std::array<unsigned, 3>> locations;
  bool power_saving = false;
  for (const json& c : machine["controllers"]) {
    SCOPED_TRACE(c.dump());
    EXPECT_NE(FindModel(CodeOf(c)), nullptr);
    EXPECT_TRUE(io_bases.insert(Hex(c["io_base"])).second) << "io_base used twice";
    const std::array<unsigned, 3> location = {c["bus"].get<unsigned>(), c["device"].get<unsigned>(),
                                              c["function"].get<unsigned>()};
    EXPECT_TRUE(locations.insert(location).second) << "two controllers at one PCI location";
    EXPECT_LT(c["device"].get<unsigned>(), 32u);
    power_saving = power_saving || (Hex(c["cfdd"]) & 0xC000) != 0;
    EXPECT_TRUE(sroms.contains(c["srom"].get<std::string>()));
  }
  EXPECT_TRUE(power_saving) << "one controller starts asleep or snoozing";

  for (const auto& [name, srom] : sroms.items()) {
    SCOPED_TRACE(name);
    const std::string part = srom["part"];
    ASSERT_TRUE(part == "93LC46B" || part == "93C66");
    const fs::path image = kLab / srom["image"].get<std::string>();
    if (name == "qs6950") {
      // The CardBus board starts blank: no file, or the all-FFh file that
      // grouping leaves behind when it has marked the blank part and put its
      // bytes back.
      EXPECT_EQ(part, "93C66");
      if (fs::exists(image)) {
        const LoadedImage blank = LoadImage(image);
        EXPECT_EQ(blank.size, 512u);
        EXPECT_TRUE(std::all_of(blank.image.begin(), blank.image.end(),
                                [](std::uint8_t b) { return b == 0xFF; }))
            << image << " was programmed: the lab is no longer in its bundled state";
      }
      continue;
    }
    EXPECT_EQ(part, "93LC46B");
    EXPECT_EQ(LoadImage(image).size, 128u);
  }

  const std::vector<json> cardbus = ControllersOf(machine, "qs6950");
  ASSERT_EQ(cardbus.size(), 1u);
  EXPECT_EQ(CodeOf(cardbus[0]), 0x4119);
  EXPECT_TRUE(IsCardBusDev(CodeOf(cardbus[0])));
  EXPECT_EQ(CodeOf(ControllersOf(machine, "qs6900")[0]), 0x2019);
  EXPECT_EQ(CodeOf(ControllersOf(machine, "qs6700")[0]), 0x0009);
}

TEST(LabAddresses, NextFreeRangeIsUnicastAndClearOfTheBoards) {
  const IeeeAddr next = ParseAddress(ReadFile(kLab / "addr.log"));
  const IeeeAddr max = ParseAddress(ReadFile(kLab / "addr.max"));
  EXPECT_EQ(ReadFile(kLab / "addr.log"), "02-00-5e-10-00-00\n");
  EXPECT_EQ(next[0] & 1, 0) << "unicast";
  EXPECT_EQ(next[0] & 2, 2) << "locally administered";
  EXPECT_LE(AsNumber(next), AsNumber(max));

  // Addresses the boards already hold (one per controller from the SROM's
  // address on) must not be handed out again.
  const auto outside_range = [&](const IeeeAddr& address, unsigned count) {
    const std::uint64_t a = AsNumber(address);
    return a + count - 1 < AsNumber(next) || a > AsNumber(max);
  };
  for (const char* file : {"qs6700.srom", "qs6900.srom"}) {
    const LoadedImage loaded = LoadImage(kLab / file);
    IeeeAddr address{};
    std::copy_n(loaded.image.begin() + 20, 6, address.begin());
    EXPECT_TRUE(outside_range(address, loaded.image[19])) << file;
  }
  OldFormData legacy;
  ASSERT_EQ(IsFormVerIntermediate1(LoadImage(kLab / kLegacyImage).image, &legacy), 1);
  EXPECT_TRUE(outside_range(legacy.address, 1));
}

}  // namespace
