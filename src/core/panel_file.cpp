/*
 * Reads and writes panel files, each a single JSON object of a few top-level fields. FieldReader
 * receives the parser's events and keeps only the values that sit directly in the top-level
 * object, each under the key seen last. It throws PanelFileError for invalid JSON (with a line and
 * column), a second object, a repeated key or a document that is not an object. PanelFields then
 * checks each field against its range when asked for it. parsePanelFile first rejects unknown
 * fields, then requires exactly one of each response and slider pair. loadPanelFile limits the
 * size before parsing, and panelFileText writes the fields back in a fixed order.
 */
#include "panel_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "json_text.h"

namespace tftsim {
namespace {

// One top-level field as the file writes it.
struct FieldValue {
  // Integer and Real come from the parser's number events and Text from strings; null, booleans,
  // binary values, objects and arrays are all Other.
  enum class Kind { Integer, Real, Text, Other };
  Kind kind = Kind::Other;
  std::string text;  // the number as written, or the string
  double number = 0;
  // For a Real this comes from the written text, so "-0.0" counts as negative although its number
  // is 0.
  bool negative = false;
};

// Collects the top-level fields of one object; the values of nested objects and arrays are
// skipped and their fields marked Other. Throws PanelFileError for what is not such an object.
class FieldReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  FieldReader(std::string_view text, std::string fileName)
      : text_(text), fileName_(std::move(fileName)) {}

  const std::map<std::string, FieldValue>& fields() const { return fields_; }

  bool null() override { return value(FieldValue{}); }
  bool boolean(bool) override { return value(FieldValue{}); }
  bool number_integer(number_integer_t number) override {
    // The decimal text is what error messages show; the double is what range checks compare.
    return value({FieldValue::Kind::Integer, std::to_string(number), static_cast<double>(number),
                  number < 0});
  }
  bool number_unsigned(number_unsigned_t number) override {
    return value(
        {FieldValue::Kind::Integer, std::to_string(number), static_cast<double>(number), false});
  }
  // The text as written is kept so that response can parse the float from it exactly.
  bool number_float(number_float_t number, const string_t& written) override {
    return value({FieldValue::Kind::Real, written, number, written.starts_with('-')});
  }
  bool string(string_t& text) override { return value({FieldValue::Kind::Text, text, 0, false}); }
  bool binary(binary_t&) override { return value(FieldValue{}); }
  // A nested object directly under a top-level key stores Other for that key; objects nested
  // deeper store nothing, because value only records at depth 1.
  bool start_object(std::size_t) override {
    if (depth_ == 0 && started_) {
      fail("holds more than one object");
    }
    if (depth_ > 0 && !value(FieldValue{})) {
      return false;
    }
    started_ = true;
    ++depth_;
    return true;
  }
  // The duplicate test works because each earlier key's value has already been stored in fields_
  // by the time the next key arrives.
  bool key(string_t& name) override {
    if (depth_ == 1) {
      if (fields_.count(name) != 0) {
        fail("gives " + name + " twice");
      }
      key_ = name;
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  // An array at depth 0 reaches value there and fails as not an object.
  bool start_array(std::size_t) override {
    if (!value(FieldValue{})) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    // The last byte the parser read, where it gave up.
    failAt(position == 0 ? 0 : position - 1);
  }

  // Not JSON at the byte `index`, as a line and a column.
  [[noreturn]] void failAt(std::size_t index) const {
    const std::size_t end = std::min(index, text_.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    fail("is not valid JSON (line " + std::to_string(line) + ", column " +
         std::to_string(end - lineStart + 1) + ")");
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw PanelFileError("cannot read panel " + fileName_ + ": the file " + what);
  }

 private:
  bool value(const FieldValue& field) {
    // Depth 0 here means a scalar or array given as the whole document.
    if (depth_ == 0) {
      fail("is not a JSON object");
    }
    if (depth_ == 1) {
      fields_[key_] = field;
    }
    return true;
  }

  std::string_view text_;
  std::string fileName_;
  std::map<std::string, FieldValue> fields_;
  std::string key_;
  int depth_ = 0;
  bool started_ = false;
};

class PanelFields {
 public:
  PanelFields(const std::map<std::string, FieldValue>& fields, std::string fileName)
      : fields_(fields), fileName_(std::move(fileName)) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw PanelFileError("cannot read panel " + fileName_ + ": " + what);
  }

  const FieldValue* find(const std::string& name) const {
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
  }

  // Only Integer fields pass, so 5.0 is refused. The range is tested on the double before the
  // cast, so a huge unsigned value fails instead of overflowing int.
  std::optional<int> integer(const std::string& name, IntegerRange range) const {
    const FieldValue* field = find(name);
    if (!field) {
      return std::nullopt;
    }
    const std::string bounds = std::to_string(range.min) + ".." + std::to_string(range.max);
    if (field->kind != FieldValue::Kind::Integer) {
      fail(name + " must be a whole number " + bounds + ", not " + shown(*field));
    }
    if (field->number < range.min || field->number > range.max) {
      fail(name + " must be " + bounds + ", not " + field->text);
    }
    return static_cast<int>(field->number);
  }

  // The single nearest the decimal as written: from the text, not through a double, which would
  // round twice.
  std::optional<float> response(const std::string& name) const {
    const FieldValue* field = find(name);
    if (!field) {
      return std::nullopt;
    }
    if (field->kind != FieldValue::Kind::Integer && field->kind != FieldValue::Kind::Real) {
      fail(name + " must be a number 0.01..1, not " + shown(*field));
    }
    float single = 0;
    const char* begin = field->text.data();
    const char* end = begin + field->text.size();
    const auto [stop, error] = std::from_chars(begin, end, single);
    // The range is tested on the parser's double, but the value returned is the float parsed from
    // the text. The fourth condition refuses text that from_chars rejects, and the fifth text it
    // does not read to the end.
    if (field->negative || field->number < kLowestResponse || field->number > 1 ||
        error != std::errc() || stop != end) {
      fail(name + " must be 0.01..1, not " + field->text);
    }
    return single;
  }

  std::optional<double> refreshRate(const std::string& name) const {
    const FieldValue* field = find(name);
    if (!field) {
      return std::nullopt;
    }
    if (field->kind != FieldValue::Kind::Integer && field->kind != FieldValue::Kind::Real) {
      fail(name + " must be a number 1..1000, not " + shown(*field));
    }
    // Written as a negated >= so that a NaN would fail the test as well.
    if (!(field->number >= kLowestRefreshRateHz) || field->number > kHighestRefreshRateHz) {
      fail(name + " must be 1..1000, not " + field->text);
    }
    return field->number;
  }

  std::optional<std::string> name(const std::string& name) const {
    const FieldValue* field = find(name);
    if (!field) {
      return std::nullopt;
    }
    const std::string rule = name + " must be a text of 1.." + std::to_string(kLongestPanelName) +
                             " bytes without control characters";
    if (field->kind != FieldValue::Kind::Text) {
      fail(rule + ", not " + shown(*field));
    }
    const bool control = std::any_of(field->text.begin(), field->text.end(), [](char c) {
      // Bytes above 0x7f, such as those in UTF-8 text, pass; only C0 controls and DEL are refused.
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // The length limit counts bytes, not characters.
    if (field->text.empty() || field->text.size() > kLongestPanelName || control) {
      fail(rule);
    }
    return field->text;
  }

 private:
  static std::string shown(const FieldValue& field) {
    switch (field.kind) {
      case FieldValue::Kind::Integer:
      case FieldValue::Kind::Real:
        return field.text;
      case FieldValue::Kind::Text:
        return "a text";
      case FieldValue::Kind::Other:
        break;
    }
    return "another kind of value";
  }

  const std::map<std::string, FieldValue>& fields_;
  std::string fileName_;
};

// The only top-level keys parsePanelFile accepts.
constexpr std::array<const char*, 7> kFieldNames{
    "name",       "gray_response",     "black_response", "gray_gray",
    "black_gray", "overdrive_percent", "refresh_rate_hz"};

// The shortest decimal that reads back as the same value.
template <typename Number>
std::string shortestText(Number value) {
  std::array<char, 64> buffer{};
  // to_chars without a format gives the shortest text that reads back as the same float or double;
  // 64 bytes holds any such text.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string defaultPanelName(const std::string& fileName) {
  // When there is no '/', npos + 1 wraps to 0 and the whole name is kept.
  std::string name = fileName.substr(fileName.find_last_of('/') + 1);
  // ".json" is stripped only when something precedes it, so "a.json" gives "a" and ".json" stays
  // as it is.
  if (name.size() > 5 && name.ends_with(".json")) {
    name.resize(name.size() - 5);
  }
  if (name.size() > kLongestPanelName) {
    name.resize(kLongestPanelName);
  }
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = '?';
    }
  }
  // An empty name results from an empty path or one ending in '/'.
  return name.empty() ? "panel" : name;
}

PanelFile parsePanelFile(std::string_view text, const std::string& fileName) {
  FieldReader reader(text, fileName);
  // The parser takes a NUL for the end of the text, and would leave what follows unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    reader.failAt(nul);
  }
  // Errors throw from inside the reader, so returning from here means the text was a single
  // well-formed object.
  nlohmann::json::sax_parse(text, &reader);
  const PanelFields fields(reader.fields(), fileName);
  // Unknown fields are reported before any value is checked, so a misspelt key is named rather
  // than reported as a missing field.
  for (const auto& field : reader.fields()) {
    const std::string& name = field.first;
    if (std::find_if(kFieldNames.begin(), kFieldNames.end(),
                     [&](const char* known) { return name == known; }) == kFieldNames.end()) {
      fields.fail("unknown field '" + name +
                  "'; a panel has name, gray_response or gray_gray, black_response or "
                  "black_gray, overdrive_percent and refresh_rate_hz");
    }
  }
  PanelFile file;
  PanelSetting& panel = file.panel;
  const auto response = [&](const char* real, const char* position, IntegerRange range,
                            std::optional<float>& response, int& slider) {
    response = fields.response(real);
    const std::optional<int> given = fields.integer(position, range);
    if (response && given) {
      fields.fail(std::string("give ") + real + " or " + position + ", not both");
    }
    if (!response && !given) {
      fields.fail(std::string("no ") + real + " (0.01..1) or " + position + " (" +
                  std::to_string(range.min) + ".." + std::to_string(range.max) + ")");
    }
    if (given) {
      slider = *given;
    }
  };
  response("gray_response", "gray_gray", kGrayGrayRange, panel.grayResponse, panel.grayGray);
  response("black_response", "black_gray", kBlackGrayRange, panel.blackResponse, panel.blackGray);
  // A missing overdrive_percent means no overdrive.
  panel.overdrivePercent = fields.integer("overdrive_percent", kOverdriveRange).value_or(0);
  file.refreshRateHz = fields.refreshRate("refresh_rate_hz").value_or(kDefaultRefreshRateHz);
  // The file's rate also becomes the rate the panel's responses are taken to hold at.
  panel.setAtHz = file.refreshRateHz;  // its responses hold at the rate it was measured at
  panel.name = fields.name("name").value_or(defaultPanelName(fileName));
  return file;
}

PanelFile loadPanelFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw PanelFileError("cannot read panel " + path + ": " + std::strerror(errno));
  }
  // Reading one byte more than the limit shows an oversized file: with a limit of N bytes, a
  // gcount of N + 1 means the file is longer than N.
  std::string text(kLargestPanelFile + 1, '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Only bad() counts as a failure; a file shorter than the buffer also reaches end of file and
  // sets failbit, which is expected here.
  if (stream.bad()) {
    throw PanelFileError("cannot read panel " + path + ": " + std::strerror(errno));
  }
  text.resize(static_cast<std::size_t>(stream.gcount()));
  if (text.size() > kLargestPanelFile) {
    throw PanelFileError("cannot read panel " + path + ": the file is over " +
                         std::to_string(kLargestPanelFile / 1024) + " KiB, too long for a panel");
  }
  return parsePanelFile(text, path);
}

std::string panelFileText(const PanelFile& file) {
  const PanelSetting& panel = file.panel;
  std::string text =
      "{\n  \"name\": " + jsonString(panel.name.empty() ? "panel" : panel.name) + ",\n";
  // Whichever of the pair is set is written, so parsing the text back makes the same choice
  // between response and slider; shortestText gives the float text that response parses back to
  // the same float.
  text += panel.grayResponse ? "  \"gray_response\": " + shortestText(*panel.grayResponse)
                             : "  \"gray_gray\": " + std::to_string(panel.grayGray);
  text += ",\n";
  text += panel.blackResponse ? "  \"black_response\": " + shortestText(*panel.blackResponse)
                              : "  \"black_gray\": " + std::to_string(panel.blackGray);
  text += ",\n  \"overdrive_percent\": " + std::to_string(panel.overdrivePercent) +
          ",\n  \"refresh_rate_hz\": " + jsonNumberText(file.refreshRateHz) + "\n}\n";
  return text;
}

}  // namespace tftsim
