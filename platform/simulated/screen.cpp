// Simulated PC. The BIOS text screen: 80 by 25 cells, one page, a cursor.
#include <algorithm>

#include "platform/simulated/machine.h"

namespace simulated {

namespace {

constexpr Byte kBell = 0x07;
constexpr Byte kBackspace = 0x08;
constexpr Byte kLineFeed = 0x0A;
constexpr Byte kCarriageReturn = 0x0D;

void ScrollUp(Screen& screen) {
  std::move(screen.cells.begin() + 1, screen.cells.end(), screen.cells.begin());
  screen.cells.back().fill(' ');
}

void NewLine(Screen& screen) {
  if (screen.row == Screen::kRows - 1) {
    ScrollUp(screen);
  } else {
    ++screen.row;
  }
}

}  // namespace

void ClearScreen(Screen& screen) {
  for (auto& row : screen.cells) row.fill(' ');
  screen.row = 0;
  screen.column = 0;
}

void WriteTeletype(Screen& screen, Byte character) {
  switch (character) {
    case kBell:
      return;
    case kBackspace:
      if (screen.column > 0) --screen.column;
      return;
    case kLineFeed:
      NewLine(screen);
      return;
    case kCarriageReturn:
      screen.column = 0;
      return;
    default:
      break;
  }
  screen.cells[static_cast<std::size_t>(screen.row)][static_cast<std::size_t>(screen.column)] =
      static_cast<char>(character);
  if (++screen.column == Screen::kColumns) {
    screen.column = 0;
    NewLine(screen);
  }
}

// A position outside the 80 by 25 cells, or on a page other than 0 (the only one shown), is
// ignored and the cursor stays where it was: the BIOS would keep it and write the next
// characters outside the visible screen, which a model of cells cannot hold.
void PlaceCursor(Screen& screen, Byte page, Byte row, Byte column) {
  if (page != 0 || row >= Screen::kRows || column >= Screen::kColumns) return;
  screen.row = row;
  screen.column = column;
}

}  // namespace simulated
