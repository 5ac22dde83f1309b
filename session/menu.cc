#include "session/menu.h"

namespace mossgate {

void WriteMenu(Door& d, const char* title, std::span<const MenuItem> items) {
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorCenter(title);
  d.DoorNewLines(2);
  for (const MenuItem& item : items) {
    // An item is one piece: the bracket, the key and the rest in their
    // colours, and the move after them.
    using Step = Door::Step;
    Step steps[7];
    size_t n = 0;
    if (!item.open.empty()) {
      steps[n++] = Step::Colour(kYellow);
      steps[n++] = Step::Text(item.open);
    }
    steps[n++] = Step::Colour(item.key_colour);
    steps[n++] = Step::Text(item.key);
    steps[n++] = Step::Colour(kYellow);
    steps[n++] = Step::Text(item.rest);
    if (item.gap == kEndsLine) {
      steps[n++] = Step::LineEnd();
    } else if (item.gap > 0) {
      steps[n++] = Step::CursorRight(item.gap);
    }
    d.DoorWriteSteps(std::span<const Step>(steps, n));
  }
}

void WritePromptTail(Door& d) {
  using Step = Door::Step;
  d.DoorWriteSteps({Step::Colour(kYellow), Step::Text("  Time: "), Step::Colour(kLightRed),
                    Step::Number(d.MinutesLeft), Step::Colour(kLightCyan), Step::Text("  Which: "),
                    Step::Colour(kWhite)});
}

}  // namespace mossgate
