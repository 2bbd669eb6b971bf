// libFuzzer target: the bytes as UTF-8 text of a default or a validation
// rule, parsed both ways and evaluated against a row of every column type,
// the result stored in each. Anything but a JetError escaping is a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/operation/expression.h"
#include "jet/operation/value_convert.h"

namespace {

using namespace lorvanta::jet;

Column columnOf(std::uint8_t type) {
  Column c;
  c.name = u"F";
  c.type = type;
  c.sortOrderLcid = format::kGeneralSortLcid;
  c.precision = 10;
  c.scale = 2;
  c.length = 40;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = lorvanta::fromUtf8({reinterpret_cast<const char*>(data), size});
  ExprValue self;
  self.kind = ExprValue::Kind::Text;
  self.text = u"SSP";
  ExprContext context;
  context.now = 46374.75;
  context.field = [&](std::u16string_view name) -> std::optional<ExprValue> {
    if (name.size() > 3) return std::nullopt;
    return self;
  };
  for (auto mode : {Expression::Mode::Value, Expression::Mode::ColumnRule}) {
    try {
      const ExprValue v = Expression::parse(text, mode).evaluate(context, &self);
      for (std::uint8_t type : {format::kTypeBoolean, format::kTypeByte, format::kTypeInteger, format::kTypeLong,
                                format::kTypeCurrency, format::kTypeSingle, format::kTypeDouble,
                                format::kTypeDateTime, format::kTypeText, format::kTypeGuid, format::kTypeNumeric}) {
        try {
          convertExpressionValue(columnOf(type), v);
        } catch (const JetError&) {
        }
      }
    } catch (const JetError&) {
    }
  }
  return 0;
}
