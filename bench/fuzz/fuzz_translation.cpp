// libFuzzer target for the translation file reader (built and run by scripts/fuzz.sh).
//
// Input: the bytes of a translation file, read from memory. Every input must read without a
// crash or a read outside the data, the same way twice, and give only assignments the table
// allows, with coordinates inside their range.

#include "languages/Translation.h"
#include "languages/TranslationTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char *what) {
  std::fprintf(stderr, "fuzz_translation: %s\n", what);
  std::abort();
}

bool isText(TranslationTable::Property property) {
  return property == TranslationTable::Property::Caption ||
         property == TranslationTable::Property::Hint ||
         property == TranslationTable::Property::Title;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const TranslationFile first = Translation::read(bytes);
  if (!(Translation::read(bytes) == first))
    broken("reading the same bytes twice gave two results");
  for (const TranslationAssignment &assignment : first.assignments) {
    const TranslationTable::Window *window = TranslationTable::findWindow(assignment.window);
    if (!window || window->name != assignment.window)
      broken("an assignment to a window the table does not name");
    const TranslationTable::Control *control =
        assignment.control.isEmpty() ? nullptr
                                     : TranslationTable::findControl(*window, assignment.control);
    if (!assignment.control.isEmpty() && (!control || control->name != assignment.control))
      broken("an assignment to a control the table does not name");
    if (!TranslationTable::allows(control ? *control : TranslationTable::windowItself(*window),
                                  assignment.property))
      broken("an assignment the table does not allow");
    if (!isText(assignment.property) && (assignment.number < TranslationTable::kMinCoordinate ||
                                         assignment.number > TranslationTable::kMaxCoordinate))
      broken("a coordinate out of its range");
  }
  if (first.complete != first.fault.isEmpty())
    broken("a fault without its text, or a text without a fault");
  return 0;
}
