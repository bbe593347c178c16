#include "platform/terminal/terminal_host.h"

#include "platform/mouse.h"
#include "platform/terminal/terminal_host_parts.h"

namespace pc::term {

int TerminalHost::WantedMouseMode() const { return MouseInUse() ? 1003 : view_.clipped ? 1000 : 0; }

void TerminalHost::UpdateMouseReporting() {
    const int want = WantedMouseMode();
    if (want == mouseMode_) return;
    if (mouseMode_ != 0) out_ += "\x1b[?" + std::to_string(mouseMode_) + "l\x1b[?1006l";
    if (want != 0) out_ += "\x1b[?" + std::to_string(want) + "h\x1b[?1006h";
    if (want == 0) mouseButtons_ = 0;
    mouseMode_ = want;
}

// A terminal whose 16 colours are loaded takes a picture's own palette while
// the picture shows (an XBin's, OSC 4's), not the nearest of the VGA's; every
// cell goes out again, in the indices nearest the colours now loaded.
void TerminalHost::LoadPictureColours() {
    if (colours_.palette == PaletteLoad::None) return;
    const ScreenView screen = CurrentScreen();
    const Palette16& wanted = ShowsCanvas(screen) ? screen.colours->palette : kVgaPalette;
    if (wanted == encode_.shown) return;
    out_ += LoadPalette(colours_.palette, wanted);
    encode_.shown = wanted;
    shadow_.valid = false;
}

int TerminalHost::ShownRows(int screenRows) const {
    if (!active_) return screenRows;
    return FitViewport(CurrentScreen(), termColumns_, termRows_, view_, Follow::Keep, CellBlock{})
        .rows;
}

Frame TerminalHost::BuildFrame(std::uint64_t nowUs) {
    const ScreenView screen = CurrentScreen();
    const bool moved = screen.cursorX != lastCursorX_ || screen.cursorY != lastCursorY_ ||
                       termColumns_ != viewTermColumns_ || termRows_ != viewTermRows_;
    lastCursorX_ = screen.cursorX;
    lastCursorY_ = screen.cursorY;
    viewTermColumns_ = termColumns_;
    viewTermRows_ = termRows_;
    // A hand pan holds until the next page. A new page is also drawn whole
    // from a cleared screen: xterm leaves one-pixel remains of glyphs that
    // spilled into cells it is not asked to draw again.
    const bool newPage = IsNewPage(screen, shownCells_);
    const CellBlock drawn = DrawnCells(screen, shownCells_);
    if (newPage) {
        panned_ = false;
        shadow_.valid = false;
    }
    shownCells_.assign(reinterpret_cast<const char*>(screen.cells),
                       static_cast<std::size_t>(2 * screen.columns * screen.rows));
    const Follow follow = newPage             ? Follow::NewScreen
                          : moved && !panned_ ? Follow::Cursor
                                              : Follow::Keep;
    view_ = FitViewport(screen, termColumns_, termRows_, view_, follow, drawn);
    const bool blinkOn = (nowUs / kBlinkHalfUs) % 2 == 0;
    return ComposeFrame(screen, CurrentMousePointer(), blinkOn, view_);
}

std::string TerminalHost::FrameInputs(std::uint64_t nowUs) const {
    const ScreenView screen = CurrentScreen();
    const MousePointer pointer = CurrentMousePointer();
    // The blink phase matters only while something blinks.
    const bool blinkOn = (nowUs / kBlinkHalfUs) % 2 == 0 && AnyBlinking(screen, view_);
    const int state[] = {screen.mode,       screen.columns,
                         screen.rows,       screen.cursorX,
                         screen.cursorY,    screen.cursor.start,
                         screen.cursor.end, pointer.visible,
                         pointer.x,         pointer.y,
                         blinkOn,           termColumns_,
                         termRows_,         WantedMouseMode() != mouseMode_,
                         view_.left,        view_.top,
                         view_.columns,     view_.rows,
                         view_.clipped};
    std::string inputs(reinterpret_cast<const char*>(state), sizeof state);
    inputs.append(reinterpret_cast<const char*>(screen.cells),
                  static_cast<std::size_t>(2 * screen.columns * screen.rows));
    return inputs;
}

bool TerminalHost::LastFrameStillStands(std::uint64_t nowUs) const {
    return shadow_.valid && FrameInputs(nowUs) == shownInputs_;
}

void TerminalHost::Present(std::uint64_t nowUs) {
    if (!active_ || suspended_ || !tty_.Entered()) return;
    RecolourOnTmuxAnswer();
    nextFrameUs_ = nowUs + kFrameUs;
    firstFrameDue_ = false;
    if (LastFrameStillStands(nowUs)) return;
    out_.clear();
    const Frame frame = BuildFrame(nowUs);
    UpdateMouseReporting();
    LoadPictureColours();
    EncodeFrame(frame, shadow_, encode_, out_);
    shownInputs_ = FrameInputs(nowUs);
    if (!out_.empty()) Write(out_);
}

}  // namespace pc::term
