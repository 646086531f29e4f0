/*
 * Turns the JSON text of a machine file into a MachineDescription and reports a fault by throwing
 * MachineFileError. The text is read up to a size limit, parsed with repeated field names refused,
 * and then checked object by object through ObjectReader, which names a faulty field by its path.
 * SROMs are read before controllers, because a controller must name an SROM that is already known.
 * Numbers are checked against their range before they are narrowed to the type of their field.
 */
#include "machine_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <sstream>
#include <string_view>

#include "../input_file.h"
#include "sim_image_file.h"

namespace srom::platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::uint16_t kCsrWindow = 0x80;            // the CSR space of a controller, in ports
constexpr std::uint64_t kMaxWriteCycleUs = 60000000;  // one minute
constexpr std::uint64_t kDefaultWriteCycleUs = 2000;  // the 93LC46B's typical cycle
// A file of exactly 1048576 bytes is still taken; one byte more sets `cut` and the file is
// refused.
constexpr std::size_t kMostMachineFileBytes = std::size_t{1} << 20;

// Never returns, so the code after a failed check may rely on what was checked, as Require does
// when it dereferences its pointer. The texts name no file and end without a line break, which
// leaves both to the caller.
[[noreturn]] void Fail(const std::string& text) {
  throw MachineFileError(text);
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

// `text` with each NUL written as \0, for a message.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return shown;
}

// A name of the file goes on to the programs as a C string, which ends at
// the first NUL: the rest of the name would be lost.
void CheckNoNul(const std::string& where, std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    Fail(where + ": " + Quoted(Shown(text)) + " holds a NUL character, which no name may");
}

// Pads with zeros up to `digits` places: 80h with 4 digits gives "0080".
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// One JSON object of the machine file, read field by field. Every message
// names the field as a path from the top of the file.
class ObjectReader {
 public:
  // `known` lists the fields the object may have. A misspelt optional field is thus refused, where
  // otherwise its default would quietly take its place.
  ObjectReader(const json& value, std::string where, std::initializer_list<std::string_view> known)
      : value_(value), where_(std::move(where)) {
    // Tested before the loop, because items() also walks an array, with the positions as keys, and
    // the message would then complain of an unknown field "0".
    if (!value.is_object()) Fail((where_.empty() ? "the machine" : where_) + ": must be an object");
    for (const auto& item : value.items()) {
      if (std::find(known.begin(), known.end(), item.key()) == known.end())
        Fail(Prefix() + "unknown field " + Quoted(item.key()));
    }
  }

  // The key "bus" under "controllers[0]" becomes "controllers[0].bus"; at the top of the file the
  // key stands alone.
  std::string Where(std::string_view key) const {
    return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
  }
  // Null means that the field is absent. A field written as JSON null is found, and then fails the
  // type check of whoever asked for it.
  const json* Find(std::string_view key) const {
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }
  const json& Require(std::string_view key) const {
    const json* field = Find(key);
    if (!field) Fail(Prefix() + "missing " + Quoted(key));
    return *field;
  }

  bool Bool(std::string_view key, bool fallback) const {
    const json* field = Find(key);
    if (!field) return fallback;
    if (!field->is_boolean()) Fail(Where(key) + ": must be true or false");
    return field->get<bool>();
  }

  // Without a fallback the field is required. With one, only an absent field yields it: a value
  // that is present but wrong is still refused. The fallback itself is not compared with `max`.
  std::uint64_t Whole(std::string_view key, std::uint64_t max,
                      std::optional<std::uint64_t> fallback = std::nullopt) const {
    const json* field = fallback ? Find(key) : &Require(key);
    if (!field) return *fallback;
    return WholeValue(*field, Where(key), max);
  }

  // The digit limit is also the range limit: 4 digits give at most ffffh and 2 digits at most ffh,
  // so the callers' casts to 16 and 8 bits lose nothing.
  std::uint32_t HexNumber(std::string_view key, int max_digits,
                          std::optional<std::uint32_t> fallback = std::nullopt) const {
    const json* field = fallback ? Find(key) : &Require(key);
    if (!field) return *fallback;
    if (!field->is_string())
      Fail(Where(key) + ": must be a string of hexadecimal digits such as \"00e0\"");
    const std::string text = field->get<std::string>();
    std::uint32_t value = 0;
    // The characters are checked separately because from_chars stops without an error at the first
    // one that is no digit: "0x10" would pass as 0.
    const bool digits_only =
        !text.empty() && text.size() <= static_cast<std::size_t>(max_digits) &&
        std::all_of(text.begin(), text.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
    if (!digits_only ||
        std::from_chars(text.data(), text.data() + text.size(), value, 16).ec != std::errc()) {
      Fail(Where(key) + ": " + Quoted(text) + " is not a hexadecimal number of 1 to " +
           std::to_string(max_digits) + " digits");
    }
    return value;
  }

  std::string Text(std::string_view key) const {
    const json& field = Require(key);
    if (!field.is_string()) Fail(Where(key) + ": must be a string");
    const std::string text = field.get<std::string>();
    if (text.empty()) Fail(Where(key) + ": must not be empty");
    CheckNoNul(Where(key), text);
    return text;
  }

  // Static, so that a value that is no field of an ObjectReader, such as the one given with
  // fail_write_at_word, goes through the same checks.
  static std::uint64_t WholeValue(const json& field, const std::string& where, std::uint64_t max) {
    if (field.is_number_float()) {
      // Written with an exponent or a point, such as 2e3: taken when whole
      // and in range. Both are checked on the double itself, since one of
      // magnitude 2^63 or more has no 64-bit integer to be converted to.
      const double value = field.get<double>();
      if (std::isfinite(value) && value != std::trunc(value))
        Fail(where + ": must be a whole number");
      // The bound of 2^64 is needed besides `max`: a `max` of 2^64-1 rounds up to 2^64 as a
      // double, and a value of 2^64 would then pass and overflow the cast.
      if (value >= 0 && value < 0x1p64 && value <= static_cast<double>(max))
        return static_cast<std::uint64_t>(value);
      // %.15g changes to an exponent for large values, so 1e300 is shown as 1e+300 and fits the
      // buffer instead of taking 301 digits.
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.15g", value);
      Fail(where + ": " + shown + " is out of range (0 to " + std::to_string(max) + ")");
    }
    if (!field.is_number_integer()) Fail(where + ": must be a whole number");
    // The parser stores an integer without a minus sign as unsigned, and one too large for 64 bits
    // as a double, which the branch above has already dealt with.
    if (field.is_number_unsigned()) {
      const auto value = field.get<std::uint64_t>();
      if (value <= max) return value;
      Fail(where + ": " + std::to_string(value) + " is out of range (0 to " + std::to_string(max) +
           ")");
    }
    // Negative integers arrive here. The sign is tested before the cast, which would turn -1 into
    // 2^64-1.
    const auto value = field.get<std::int64_t>();
    if (value >= 0 && static_cast<std::uint64_t>(value) <= max)
      return static_cast<std::uint64_t>(value);
    Fail(where + ": " + std::to_string(value) + " is out of range (0 to " + std::to_string(max) +
         ")");
  }

 private:
  std::string Prefix() const { return where_.empty() ? "" : where_ + ": "; }

  // A reference into the parsed document, not a copy: the document must outlive the reader and
  // every pointer that Find returns.
  const json& value_;
  std::string where_;
};

// The faults of the two kinds, each given in the faults of its own kind of
// entry.
using Names = std::span<const std::string_view>;
// A name added to one of these lists also needs a branch in the `take` function of its reader;
// without one it is refused as unknown.
constexpr std::array<std::string_view, 4> kControllerFaults = {
    "csr9_dead", "bar_high_nonzero", "config_read_fails", "config_write_fails"};
constexpr std::array<std::string_view, 3> kSromFaults = {"no_answer", "stuck_busy", "never_busy"};
constexpr std::array<std::string_view, 1> kSromValuedFaults = {"fail_write_at_word"};

bool Among(Names names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The faults of the other kind of entry, for the message of a fault given
// in the wrong list: what it is, and where it goes.
struct OtherFaults {
  // Views of the constant lists above. `valued` may be empty, as it is for the controller faults.
  Names plain, valued;
  std::string kind;   // "an SROM fault"
  std::string place;  // "the faults of its SROM, sroms.a.faults"
};

// The fault names of an optional "faults" array: each a string, or an object
// with one field, and each at most once; `take` accepts or refuses each.
// `plain` are the faults written as a name, `valued` those written as an
// object with their value.
template <typename Take>
void ReadFaults(const ObjectReader& object, Names plain, Names valued, const OtherFaults& other,
                Take take) {
  const json* faults = object.Find("faults");
  // Without the array `take` is never called, and the caller's defaults stand.
  if (!faults) return;
  const std::string where = object.Where("faults");
  if (!faults->is_array()) Fail(where + ": must be an array");
  std::set<std::string> given;
  // Run before the lookup in the entry's own lists, so that a fault of the other kind gets the
  // hint where it belongs and not just "unknown fault".
  const auto check = [&](const std::string& name) {
    if (Among(other.plain, name) || Among(other.valued, name))
      Fail(where + ": " + Quoted(name) + " is " + other.kind + "; it belongs in " + other.place);
    if (!given.insert(name).second) Fail(where + ": fault " + Quoted(name) + " is given twice");
  };
  for (const json& fault : *faults) {
    if (fault.is_string()) {
      const std::string name = fault.get<std::string>();
      check(name);
      // The 5 in this message only shows the form; the range of the real value is checked by
      // `take`.
      if (Among(valued, name))
        Fail(where + ": fault " + Quoted(name) + " needs a value, as {" + Quoted(name) + ": 5}");
      // A null argument tells `take` that the fault was written as a bare name. The list is asked
      // first, so `take` sees listed names only.
      if (!Among(plain, name) || !take(name, nullptr))
        Fail(where + ": unknown fault " + Quoted(name));
    } else if (fault.is_object() && fault.size() == 1) {
      // The single key is the fault and its value the argument. An object with two faults does not
      // get here; the last branch refuses it.
      const std::string name = fault.begin().key();
      check(name);
      if (Among(plain, name))
        Fail(where + ": fault " + Quoted(name) + " takes no value; write it as " + Quoted(name));
      if (!Among(valued, name) || !take(name, &fault.begin().value()))
        Fail(where + ": unknown fault " + Quoted(name));
    } else {
      Fail(where + ": each fault must be a name or an object such as {\"fail_write_at_word\": 5}");
    }
  }
}

// Parses JSON text, refusing an object that names a field twice (the parser
// would quietly keep the last one).
json ParseMachineText(const std::string& text) {
  // One set of names for each object still open, the innermost last. A name may therefore recur in
  // different objects, as "image" does in each SROM, but not within one.
  std::vector<std::set<std::string>> keys;
  const json::parser_callback_t check = [&keys](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        keys.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case json::parse_event_t::key:
        // insert reports false for a name already in the set, so {"bus": 1, "bus": 2} fails at the
        // second "bus", before its value is read.
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
          Fail("field " + Quoted(parsed.get<std::string>()) + " appears twice in one object");
        break;
      default:
        break;
    }
    // True keeps the value just parsed; false would make the parser drop it from the result.
    return true;
  };
  try {
    return json::parse(text, check);
  } catch (const json::exception& e) {
    // The library's message starts with its own tag in brackets.
    std::string message = e.what();
    // From "[json.exception.parse_error.101] parse error at ..." this leaves the part from "parse
    // error" on; the 2 covers the bracket and the space.
    const std::size_t tag_end = message.find("] ");
    if (tag_end != std::string::npos) message.erase(0, tag_end + 2);
    Fail("not valid JSON: " + message);
  }
}

// `dir` is the folder of the machine file. The entries arrive sorted by name, since the JSON
// library keeps an object's fields in key order and not in the order of the text.
void ReadSroms(const json& list, const fs::path& dir, std::vector<SromDescription>& sroms) {
  if (!list.is_object()) Fail("sroms: must be an object");
  // Each image file with the entry that claimed it first, so that the message about a shared file
  // can name the other SROM.
  std::map<fs::path, std::string> files;
  for (const auto& item : list.items()) {
    CheckNoNul("sroms", item.key());
    const std::string where = "sroms." + item.key();
    const ObjectReader srom(item.value(), where, {"part", "image", "write_cycle_us", "faults"});
    const json& part_field = srom.Require("part");
    if (!part_field.is_string()) Fail(srom.Where("part") + ": must be a string");
    const auto part = PartByName(part_field.get<std::string>());
    if (!part) {
      // Built from the table of parts, so the message follows when a part is added there.
      std::string known;
      for (const auto& info : kEepromParts)
        known += (known.empty() ? "" : " or ") + std::string(info.name);
      Fail(srom.Where("part") + ": unknown part " + Quoted(part_field.get<std::string>()) +
           " (known: " + known + ")");
    }
    // Looked up before the faults and the image, because both depend on the part: its word count
    // bounds the failing word, and the image is loaded for it.
    const EepromPartInfo& info = PartInfo(*part);
    const fs::path image_name = srom.Text("image");
    // For a machine file sims/box.json the image a.srom is sims/a.srom, whatever folder the
    // program runs in relative to it; an absolute name is taken as it stands.
    const fs::path image = image_name.is_absolute() ? image_name : dir / image_name;
    const std::uint64_t cycle_us =
        srom.Whole("write_cycle_us", kMaxWriteCycleUs, kDefaultWriteCycleUs);

    EepromFaults faults;
    const OtherFaults controller_faults{kControllerFaults,
                                        {},
                                        "a controller fault",
                                        "the faults of a controller that uses this SROM"};
    ReadFaults(srom, kSromFaults, kSromValuedFaults, controller_faults,
               [&](const std::string& name, const json* argument) {
                 // The assignment's own value, true, is returned and tells ReadFaults that the
                 // fault was accepted.
                 if (name == "no_answer" && !argument) return faults.no_answer = true;
                 if (name == "stuck_busy" && !argument) return faults.stuck_busy = true;
                 if (name == "never_busy" && !argument) return faults.never_busy = true;
                 if (name == "fail_write_at_word" && argument) {
                   // Words count from 0, so a part of 64 words takes 0 to 63 and refuses 64.
                   faults.fail_write_at_word = static_cast<int>(ObjectReader::WholeValue(
                       *argument, srom.Where("faults") + ": fail_write_at_word",
                       static_cast<std::uint64_t>(info.words - 1)));
                   return true;
                 }
                 return false;
               });
    // Tested after the whole list is read, since the two names may come in either order.
    if (faults.stuck_busy && faults.never_busy)
      Fail(srom.Where("faults") + ": stuck_busy and never_busy cannot both hold");

    std::error_code ec;
    // Resolves links and dots, so that two spellings of one existing file compare equal. If that
    // fails, the name as written serves as the key, and only equal paths are caught.
    const fs::path identity = fs::weakly_canonical(image, ec);
    const auto [taken, fresh] = files.emplace(ec ? image : identity, where);
    if (!fresh) Fail(srom.Where("image") + ": the same file as " + taken->second + ".image");

    // The image is loaded last, when the other fields of the entry have passed. The cycle goes on
    // in nanoseconds: the default of 2000 us becomes 2000000, and the longest, 60000000000, needs
    // more than 32 bits.
    sroms.push_back({item.key(), image, *part, LoadImageFile(image, info, srom.Where("image")),
                     cycle_us * 1000, faults});
  }
}

// Needs the complete list of SROMs. Entries are added in file order, which the messages count by,
// and sorted only at the end.
void ReadControllers(const json& list, const std::vector<SromDescription>& sroms,
                     std::vector<ControllerDescription>& controllers) {
  if (!list.is_array()) Fail("controllers: must be an array");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "controllers[" + std::to_string(i) + "]";
    const ObjectReader object(list[i], where,
                              {"bus", "device", "function", "device_id", "revision", "io_base",
                               "cfdd", "srom", "faults", "driver"});
    ControllerDescription c;
    // Keeps the position in the file known after the sort has moved the entry.
    c.file_index = i;
    // The limits 255, 31 and 7 are the largest values of the 8, 5 and 3 bits that a location
    // handle has for bus, device and function.
    c.bus = static_cast<unsigned>(object.Whole("bus", 255));
    c.device = static_cast<unsigned>(object.Whole("device", 31));
    c.function = static_cast<unsigned>(object.Whole("function", 7));
    c.device_id = static_cast<std::uint16_t>(object.HexNumber("device_id", 4));
    c.revision = static_cast<std::uint8_t>(object.HexNumber("revision", 2));
    c.io_base = static_cast<std::uint16_t>(object.HexNumber("io_base", 4));
    // The remainder must be 0: 1080h passes, while 10e0h leaves 60h and is refused. The overlap
    // test further down relies on this alignment.
    if (c.io_base % kCsrWindow != 0)
      Fail(object.Where("io_base") + ": " + Hex(c.io_base, 4) +
           " is not a multiple of 80h (the CSR space is 80h ports)");
    c.cfdd = static_cast<std::uint16_t>(object.HexNumber("cfdd", 4, 0));
    const std::string srom = object.Text("srom");
    // Several controllers may name the same SROM; only a name missing from `sroms` is refused.
    const bool known = std::any_of(sroms.begin(), sroms.end(),
                                   [&srom](const SromDescription& s) { return s.name == srom; });
    if (!known) Fail(object.Where("srom") + ": " + Quoted(srom) + " is not in sroms");
    c.srom = srom;
    // Text demands its field, so the optional one is looked for first. A driver that is given but
    // empty is still refused.
    if (object.Find("driver")) c.driver = object.Text("driver");
    const OtherFaults srom_faults{kSromFaults, kSromValuedFaults, "an SROM fault",
                                  "the faults of its SROM, sroms." + srom + ".faults"};
    ReadFaults(object, kControllerFaults, {}, srom_faults,
               [&c](const std::string& name, const json* argument) {
                 if (argument) return false;
                 if (name == "csr9_dead") return c.csr9_dead = true;
                 if (name == "bar_high_nonzero") return c.bar_high_nonzero = true;
                 if (name == "config_read_fails") return c.config_read_fails = true;
                 if (name == "config_write_fails") return c.config_write_fails = true;
                 return false;
               });

    // Compares with the entries already accepted, so each pair is checked once and the message
    // points from the later entry to the earlier one.
    for (const ControllerDescription& other : controllers) {
      const std::string there = "controllers[" + std::to_string(other.file_index) + "]";
      if (other.handle() == c.handle()) {
        Fail(where + ": bus " + std::to_string(c.bus) + ", device " + std::to_string(c.device) +
             ", function " + std::to_string(c.function) + " is taken by " + there);
      }
      // Both spaces start on an 80h boundary, so they overlap only when equal.
      if (other.io_base == c.io_base) {
        // A base of 1000h is shown as 1000-107f. The highest aligned base, ff80h, ends at ffffh,
        // so the end always fits four digits.
        Fail(object.Where("io_base") + ": ports " + Hex(c.io_base, 4) + "-" +
             Hex(c.io_base + kCsrWindow - 1, 4) + " overlap those of " + there);
      }
    }
    controllers.push_back(std::move(c));
  }
  // Ascending handles mean bus, device, function order, the one in which FindPciDevice counts its
  // matches. No two handles are equal by now, so the result is definite although std::sort is not
  // stable.
  std::sort(controllers.begin(), controllers.end(),
            [](const ControllerDescription& a, const ControllerDescription& b) {
              return a.handle() < b.handle();
            });
}

}  // namespace

MachineDescription ReadMachineFile(const std::string& path) {
  // A regular file of bounded size only: a FIFO or a device would hang the
  // run or feed it without end.
  const InputText input = ReadInputFile(path, kMostMachineFileBytes);
  if (input.fault == InputFault::kNotRegular) Fail("is not a regular file");
  if (input.fault == InputFault::kCannotOpen)
    Fail(std::string("cannot be opened: ") + std::strerror(input.error));
  // A failed read may leave part of the text behind, so the faults are tested before anything is
  // parsed.
  if (input.fault == InputFault::kCannotRead)
    Fail(std::string("cannot be read: ") + std::strerror(input.error));
  if (input.cut)
    Fail("is larger than " + std::to_string(kMostMachineFileBytes) +
         " bytes, which no machine file is");
  const std::string& text = input.text;

  const json machine = ParseMachineText(text);
  const ObjectReader top(machine, "",
                         {"pci_bios", "memory_manager", "clock_read_ns", "controllers", "sroms"});
  MachineDescription description;
  // Both switches may be left out: the machine then has a PCI BIOS and no memory manager.
  description.pci_bios = top.Bool("pci_bios", true);
  description.memory_manager = top.Bool("memory_manager", false);
  description.clock_read_ns = top.Whole("clock_read_ns", kMostClockReadNs, kDefaultClockReadNs);
  // A reading that takes no time would never reach a wait's deadline.
  if (description.clock_read_ns == 0) Fail("clock_read_ns: must be 1 or more");
  // Both lists must be present, though either may be empty. They are looked up together, so a
  // missing one is reported before an image file is opened.
  const json& sroms = top.Require("sroms");
  const json& controllers = top.Require("controllers");
  ReadSroms(sroms, fs::path(path).parent_path(), description.sroms);
  ReadControllers(controllers, description.sroms, description.controllers);
  return description;
}

}  // namespace srom::platform
