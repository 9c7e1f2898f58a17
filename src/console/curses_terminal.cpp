// The ncursesw backend of the console. Curses only draws and hands over raw bytes: the
// keypad translation stays off and key_sequences decodes the input, so Esc needs no
// curses delay and keys work whatever the terminal description says.
#include "console/curses_terminal.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <csignal>
#include <poll.h>
#include <unistd.h>

#include "console/cp437.h"
#include "console/enlarge_request.h"
#include "platform/tty_restore.h"

#include <curses.h>

namespace {

constexpr int InputFd = 0;
constexpr int OutputFd = 1;
constexpr int ColourBits = 7;  // blue, green, red
constexpr int Intensity = 8;
constexpr int AttrBackgroundShift = 4;
// The program's normal colours, white on black, as a colour combination of each mode:
// curses pair 0 stands for them and shows as the terminal's own default colours, so
// plain text needs no colour switch and the screen clears without writing blanks.
constexpr int NormalSixteenColourCombination = 0x0F;
constexpr int NormalEightColourCombination = 0x07;  // light grey, bold for white
constexpr int TerminalDefaultColour = -1;
constexpr std::uint8_t BlankGlyph = ' ';
constexpr std::uint8_t FullBlockGlyph = 0xDB;
constexpr std::uint8_t NormalForeground = 0x0F;
constexpr int EightColourPairs = 64;
constexpr int SixteenColourPairs = 256;
constexpr std::uint8_t EscCharacter = 27;
constexpr std::uint8_t EscScanCode = 0x01;
// How long a wait that saw no input stands for a look at the terminal: far below what a
// typist notices, and it spares a system call on every turn of the transfer loops.
constexpr std::int64_t QuietInputMicros = 1000;
constexpr cc_t CtrlCCharacter = 3;

// PC colour bits (bit 0 blue, bit 1 green, bit 2 red) to curses colour numbers.
constexpr short cursesColourOf[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What terminfo says of TERM: a type the program can draw on, one it does not know, or
// one that cannot place the cursor (dumb, hardcopy, an entry without cursor addressing).
enum class TerminalTypeFit { Fits, Unknown, CannotPlaceCursor };
TerminalTypeFit terminalTypeFit();  // below, after the terminfo header

CursesTerminal& terminalOf(void* context) { return *static_cast<CursesTerminal*>(context); }

std::int64_t nowMs(const CursesTerminal& t) { return clockMillis(t.clock); }

// ---- Colours --------------------------------------------------------------------------

int foregroundOf(std::uint8_t attr) { return attr & 0x0F; }
int backgroundOf(std::uint8_t attr) { return attr >> AttrBackgroundShift; }

int normalCombination(CursesColourMode mode) {
    return mode == CursesColourMode::SixteenColours ? NormalSixteenColourCombination : NormalEightColourCombination;
}

// Pair numbers: one per colour combination, with the normal colours as pair 0 and black
// on black (combination 0) in the normal combination's place.
short pairOfCombination(CursesColourMode mode, int combination) {
    int normal = normalCombination(mode);
    if (combination == normal) return 0;
    if (combination == 0) return static_cast<short>(normal);
    return static_cast<short>(combination);
}

// The swap is its own inverse.
int combinationOfPair(CursesColourMode mode, short pair) { return pairOfCombination(mode, pair); }

short colourPair(const CursesTerminal& t, std::uint8_t attr) {
    switch (t.colourMode) {
    case CursesColourMode::SixteenColours:
        return pairOfCombination(t.colourMode, backgroundOf(attr) * 16 + foregroundOf(attr));
    case CursesColourMode::EightColours:
        return pairOfCombination(t.colourMode,
                                 (backgroundOf(attr) & ColourBits) * 8 + (foregroundOf(attr) & ColourBits));
    case CursesColourMode::Monochrome: break;
    }
    return 0;
}

attr_t attributeFlags(const CursesTerminal& t, std::uint8_t attr) {
    switch (t.colourMode) {
    case CursesColourMode::SixteenColours: return A_NORMAL;
    case CursesColourMode::EightColours: return (foregroundOf(attr) & Intensity) ? A_BOLD : A_NORMAL;
    case CursesColourMode::Monochrome: break;
    }
    // Without colours every coloured background (the banner, the status line,
    // highlights) shows in reverse video so it stays apart from plain text.
    return backgroundOf(attr) != 0 ? A_REVERSE : A_NORMAL;
}

short sixteenColourNumber(int pc) {
    return static_cast<short>(cursesColourOf[pc & ColourBits] + ((pc & Intensity) ? Intensity : 0));
}

// A black background is the terminal's own, as for the normal colours, so coloured text
// on it needs no background switch; on a light terminal it is black itself.
short backgroundNumber(short colour, bool explicitBlack) {
    return colour == COLOR_BLACK && !explicitBlack ? TerminalDefaultColour : colour;
}

// The normal colours' foreground (white; light grey made bright by bold with 8 colours).
short normalForegroundNumber(CursesColourMode mode) {
    return mode == CursesColourMode::SixteenColours ? sixteenColourNumber(NormalForeground) : COLOR_WHITE;
}

void initialisePairs(CursesColourMode mode, bool explicitBlack) {
    if (explicitBlack) assume_default_colors(normalForegroundNumber(mode), COLOR_BLACK);
    else assume_default_colors(TerminalDefaultColour, TerminalDefaultColour);
    int pairs = mode == CursesColourMode::SixteenColours ? SixteenColourPairs : EightColourPairs;
    for (short pair = 1; pair < pairs; ++pair) {
        int combination = combinationOfPair(mode, pair);
        if (mode == CursesColourMode::SixteenColours) {
            init_pair(pair, sixteenColourNumber(combination % 16),
                      backgroundNumber(sixteenColourNumber(combination / 16), explicitBlack));
        } else {
            init_pair(pair, cursesColourOf[combination % 8],
                      backgroundNumber(cursesColourOf[combination / 8], explicitBlack));
        }
    }
}

bool noColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

CursesColourMode chooseColours() {
    if (noColourWanted() || !has_colors() || start_color() == ERR) return CursesColourMode::Monochrome;
    CursesColourMode mode = CursesColourMode::Monochrome;
    if (COLORS >= 16 && COLOR_PAIRS >= SixteenColourPairs) {
        mode = CursesColourMode::SixteenColours;
    } else if (COLORS >= 8 && COLOR_PAIRS >= EightColourPairs) {
        mode = CursesColourMode::EightColours;
    }
    if (mode != CursesColourMode::Monochrome) initialisePairs(mode, false);
    return mode;
}

// ---- Glyphs ---------------------------------------------------------------------------

void findLocaleGlyphs(CursesTerminal& t) {
    for (int b = 0; b < 256; ++b) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        auto wide = static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(b)));
        t.glyphInLocale[b] = t.utf8 || std::wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1);
    }
}

chtype alternateCharacter(LineGlyph glyph) {
    switch (glyph) {
    case LineGlyph::HorizontalLine: return ACS_HLINE;
    case LineGlyph::VerticalLine: return ACS_VLINE;
    case LineGlyph::UpperLeftCorner: return ACS_ULCORNER;
    case LineGlyph::UpperRightCorner: return ACS_URCORNER;
    case LineGlyph::LowerLeftCorner: return ACS_LLCORNER;
    case LineGlyph::LowerRightCorner: return ACS_LRCORNER;
    case LineGlyph::LeftTee: return ACS_LTEE;
    case LineGlyph::RightTee: return ACS_RTEE;
    case LineGlyph::BottomTee: return ACS_BTEE;
    case LineGlyph::TopTee: return ACS_TTEE;
    case LineGlyph::Cross: return ACS_PLUS;
    case LineGlyph::Block: return ACS_BLOCK;
    case LineGlyph::Board: return ACS_BOARD;
    case LineGlyph::CheckerBoard: return ACS_CKBOARD;
    case LineGlyph::Diamond: return ACS_DIAMOND;
    case LineGlyph::Degree: return ACS_DEGREE;
    case LineGlyph::PlusMinus: return ACS_PLMINUS;
    case LineGlyph::Bullet: return ACS_BULLET;
    case LineGlyph::LeftArrow: return ACS_LARROW;
    case LineGlyph::RightArrow: return ACS_RARROW;
    case LineGlyph::UpArrow: return ACS_UARROW;
    case LineGlyph::DownArrow: return ACS_DARROW;
    case LineGlyph::LessEqual: return ACS_LEQUAL;
    case LineGlyph::GreaterEqual: return ACS_GEQUAL;
    case LineGlyph::Pi: return ACS_PI;
    case LineGlyph::Sterling: return ACS_STERLING;
    case LineGlyph::None: break;
    }
    return 0;
}

void drawCell(const CursesTerminal& t, int y, int x, const Cell& cell) {
    attr_t flags = attributeFlags(t, cell.attr);
    short pair = colourPair(t, cell.attr);
    if (t.glyphInLocale[cell.ch]) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
        cchar_t wide;
        setcchar(&wide, text, flags, pair, nullptr);
        mvadd_wch(y, x, &wide);
        return;
    }
    chtype shape = alternateCharacter(cp437LineGlyph(cell.ch));
    if (shape == 0) shape = static_cast<unsigned char>(cp437AsciiFallback(cell.ch));
    mvaddch(y, x, shape | flags | COLOR_PAIR(pair));
}

// ---- Screen ---------------------------------------------------------------------------

// A write to the terminal that failed for good, by the error curses left behind: curses
// itself repeats a write interrupted by a signal or refused for the moment (EINTR, EAGAIN)
// and drops the rest without a word.
bool isFailedWrite(int error) {
    switch (error) {
    case EIO:
    case EBADF:
    case EPIPE:
    case ENXIO:
    case ENODEV:
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return true;
    default: return false;
    }
}

bool refreshedWithoutFailure() {
    errno = 0;
    wrefresh(stdscr);
    return !isFailedWrite(errno);
}

// Brings the terminal up to date. A failed write is tried again once with the whole
// screen (a passing failure loses nothing); a second failure gives the terminal up.
void refreshTerminal(CursesTerminal& t) {
    if (t.outputErrno != 0 || refreshedWithoutFailure()) return;
    clearok(curscr, TRUE);
    if (refreshedWithoutFailure()) return;
    t.outputErrno = errno;
    t.inputClosed = true;
}

bool sameCell(const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; }

bool isBlank(const Cell& cell) { return cell.ch == BlankGlyph; }
bool isFullBlock(const Cell& cell) { return cell.ch == FullBlockGlyph; }

// In colour a full block shows only its foreground; without colours its background
// decides the reverse video that makes it show at all.
bool showsOnlyForeground(const CursesTerminal& t, const Cell& cell) {
    return isFullBlock(cell) && t.colourMode != CursesColourMode::Monochrome;
}

// Two cells look the same on the terminal: a blank shows only its background.
bool sameLook(const CursesTerminal& t, const Cell& a, const Cell& b) {
    if (isBlank(a) && isBlank(b)) return backgroundOf(a.attr) == backgroundOf(b.attr);
    if (showsOnlyForeground(t, a) && showsOnlyForeground(t, b)) return foregroundOf(a.attr) == foregroundOf(b.attr);
    return sameCell(a, b);
}

int blankForeground(CursesColourMode mode) {
    return mode == CursesColourMode::SixteenColours ? NormalForeground : NormalEightColourCombination;
}

// The cell as it is drawn. A blank takes the foreground of the cell to its left when
// that has the same background, so a run of text needs no colour switch at its spaces,
// and otherwise the one of the normal colours. A full block (a progress mark) is drawn
// in colour on black, the terminal's own background, which needs no colour of its own.
Cell drawnForm(const CursesTerminal& t, const Cell& cell, const Cell* left) {
    if (showsOnlyForeground(t, cell)) {
        Cell drawn = cell;
        drawn.attr = static_cast<std::uint8_t>(foregroundOf(cell.attr));
        return drawn;
    }
    if (!isBlank(cell)) return cell;
    int background = backgroundOf(cell.attr);
    int foreground = blankForeground(t.colourMode);
    if (left != nullptr && backgroundOf(left->attr) == background) foreground = foregroundOf(left->attr);
    Cell drawn = cell;
    drawn.attr = static_cast<std::uint8_t>((background << AttrBackgroundShift) | foreground);
    return drawn;
}

int clampTo(int value, int limit) { return value < 0 ? 0 : (value >= limit ? limit - 1 : value); }

void showEnlargeRequest(CursesTerminal& t);

void presentScreen(CursesTerminal& t, const Console& c) {
    if (t.outputErrno != 0) return;
    if (t.tooSmall) {
        // The request says what Esc does now: it follows the user into a download and out.
        if (c.escAction != t.requestEscAction) showEnlargeRequest(t);
        return;
    }
    bool changed = !t.shownValid;
    for (int y = 0; y < ScreenRows; ++y) {
        for (int x = 0; x < ScreenColumns; ++x) {
            if (t.shownValid && sameLook(t, t.shown[y][x], c.cells[y][x])) continue;
            Cell drawn = drawnForm(t, c.cells[y][x], x > 0 ? &t.shown[y][x - 1] : nullptr);
            drawCell(t, y, x, drawn);
            t.shown[y][x] = drawn;
            changed = true;
        }
    }
    t.shownValid = true;
    int cursorX = clampTo(c.visibleX, ScreenColumns);
    int cursorY = clampTo(c.visibleY, ScreenRows);
    if (!changed && cursorX == t.shownCursorX && cursorY == t.shownCursorY) return;
    t.shownCursorX = cursorX;
    t.shownCursorY = cursorY;
    wmove(stdscr, cursorY, cursorX);
    refreshTerminal(t);
}

const char* escActionOf(const CursesTerminal& t) { return t.console ? t.console->escAction : nullptr; }

void showEnlargeRequest(CursesTerminal& t) {
    t.requestEscAction = escActionOf(t);
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    int row = 0;
    for (const std::string& line : enlargeRequestLines(t.columns, t.rows, t.requestEscAction))
        mvwaddnstr(stdscr, row++, 0, line.c_str(), t.columns);
    refreshTerminal(t);
}

// The xterm window operation that asks for a size; many terminals honour it, the others
// ignore it. Asked once, at start, so a window the user makes smaller later is not fought.
void askToGrow(const CursesTerminal& t) {
    char request[32];
    int length = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", t.rows > ScreenRows ? t.rows : ScreenRows,
                               t.columns > ScreenColumns ? t.columns : ScreenColumns);
    if (length <= 0) return;
    // A terminal that cannot take the request cannot grow either: the message says how.
    [[maybe_unused]] ssize_t written = ::write(OutputFd, request, static_cast<std::size_t>(length));
}

// After a resize (and at start): either the whole screen again or the request.
void takeNewSize(CursesTerminal& t) {
    t.rows = LINES;
    t.columns = COLS;
    t.tooSmall = t.rows < ScreenRows || t.columns < ScreenColumns;
    t.shownValid = false;
    t.shownCursorX = t.shownCursorY = -1;
    werase(stdscr);
    if (t.tooSmall && !t.growAsked) askToGrow(t);
    t.growAsked = true;
    if (t.tooSmall) {
        showEnlargeRequest(t);
    } else if (t.console) {
        presentScreen(t, *t.console);
    }
}

// ---- The terminal's background --------------------------------------------------------

// Long enough for a terminal on this machine or a near network to answer, short enough
// to pass unnoticed at a start where none answers. Most terminals end the wait at once:
// the attributes answer comes right after the colour, or alone where the colour query
// is not known (tmux without a client, the Linux console).
constexpr int BackgroundAnswerWaitMs = 100;
constexpr std::size_t InputChunk = 256;

void useExplicitBlack(CursesTerminal& t) {
    if (t.explicitBlack || t.colourMode == CursesColourMode::Monochrome) return;
    t.explicitBlack = true;
    initialisePairs(t.colourMode, true);
}

// The bytes waiting on the terminal, read past curses (nothing is drawn before the first
// screen); empty when it is closed, which the first key read then finds out.
std::string readWaitingBytes() {
    char chunk[InputChunk];
    ssize_t got = ::read(InputFd, chunk, sizeof chunk);
    return got > 0 ? std::string(chunk, static_cast<std::size_t>(got)) : std::string();
}

// A signal (a resize) ends the wait too: an answer after it is still taken as it comes.
bool inputArrivesWithin(int ms) {
    pollfd input{InputFd, POLLIN, 0};
    return poll(&input, 1, ms) > 0 && (input.revents & POLLIN);
}

// Until the attributes answer or the time-out: the answers are taken out, and whatever
// else came (keys typed at start) goes to the key parser in its order.
void waitForBackgroundAnswer(CursesTerminal& t) {
    std::int64_t deadline = nowMs(t) + BackgroundAnswerWaitMs;
    std::string keys;
    for (std::int64_t now = nowMs(t); t.backgroundQuery.pending && now < deadline; now = nowMs(t)) {
        if (!inputArrivesWithin(static_cast<int>(deadline - now))) break;
        std::string bytes = readWaitingBytes();
        if (bytes.empty()) break;
        keys += takeTerminalAnswers(t.backgroundQuery, bytes, SplitAnswers::Hold);
    }
    keys += releaseHeldBytes(t.backgroundQuery);
    feedKeyBytes(t.parser, keys, nowMs(t));
}

// Before the first screen: COLORFGBG where the terminal sets it, or else the terminal's
// answer. Only colours need it: without them plain text is the terminal's own anyway.
void learnBackground(CursesTerminal& t) {
    if (t.colourMode == CursesColourMode::Monochrome) return;
    TerminalBackground background = backgroundFromColorFgBg(std::getenv("COLORFGBG"));
    if (background == TerminalBackground::Unknown) {
        [[maybe_unused]] ssize_t written = ::write(OutputFd, BackgroundQueryBytes.data(), BackgroundQueryBytes.size());
        t.backgroundQuery.pending = true;
        waitForBackgroundAnswer(t);
        background = t.backgroundQuery.background;
    }
    if (background == TerminalBackground::Light) useExplicitBlack(t);
}

// Input while the terminal's answers may still come (over a slow link, after the wait):
// whole answers are taken out, and a light background found so late is taken at once,
// the whole screen drawn again.
std::string withoutLateAnswers(CursesTerminal& t, const std::string& bytes) {
    if (!t.backgroundQuery.pending || bytes.empty()) return bytes;
    std::string keys = takeTerminalAnswers(t.backgroundQuery, bytes, SplitAnswers::PassOn);
    if (t.backgroundQuery.background == TerminalBackground::Light && !t.explicitBlack) {
        useExplicitBlack(t);
        clearok(curscr, TRUE);
        takeNewSize(t);
    }
    return keys;
}

// ---- Input ----------------------------------------------------------------------------

// Moves every byte the terminal has into the parser. The result counts the bytes and
// resizes seen, so a readable terminal that gives nothing is known to be closed.
int pumpInput(CursesTerminal& t) {
    std::string bytes;
    int seen = 0;
    for (;;) {
        int ch = wgetch(stdscr);
        if (ch == ERR) break;
        ++seen;
        if (ch == KEY_RESIZE) {
            feedKeyBytes(t.parser, withoutLateAnswers(t, bytes), nowMs(t));
            bytes.clear();
            takeNewSize(t);
        } else if (ch >= 0 && ch <= 0xFF) {
            bytes.push_back(static_cast<char>(ch));
        }
    }
    feedKeyBytes(t.parser, withoutLateAnswers(t, bytes), nowMs(t));
    return seen;
}

bool isEsc(const KeyEvent& e) { return e.character == EscCharacter && e.scanCode == EscScanCode && !e.alt; }

// While only the request to enlarge shows, typed keys go nowhere; Esc still counts.
void dropKeysWhileTooSmall(CursesTerminal& t) {
    if (!t.tooSmall) return;
    std::deque<KeyEvent>& events = t.parser.events;
    for (auto it = events.begin(); it != events.end();) {
        it = isEsc(*it) ? it + 1 : events.erase(it);
    }
}

// Everything waiting is read and decoded, and a begun sequence whose delay has run
// out is decided, so only key events remain to be asked about.
void settleInput(CursesTerminal& t) {
    pumpInput(t);
    expireKeyBytes(t.parser, nowMs(t));
    dropKeysWhileTooSmall(t);
}

// poll's timeout for the next wait: the caller's time left and the parser's delay.
int nextWaitMs(const CursesTerminal& t, std::int64_t deadline, bool limited) {
    std::int64_t now = nowMs(t);
    int wait = -1;
    if (limited) wait = static_cast<int>(deadline > now ? deadline - now : 0);
    int expiry = millisUntilExpiry(t.parser, now);
    if (expiry >= 0) {
        if (expiry == 0) expiry = 1;
        if (wait < 0 || expiry < wait) wait = expiry;
    }
    return wait;
}

int waitForEvent(CursesTerminal& t, KeyEvent& event, int timeoutMs) {
    if (t.inputClosed) {
        event = escKeyEvent();
        return 1;
    }
    bool limited = timeoutMs >= 0;
    std::int64_t deadline = nowMs(t) + (limited ? timeoutMs : 0);
    for (;;) {
        settleInput(t);
        if (takeKeyEvent(t.parser, event)) return 1;
        if (limited && nowMs(t) >= deadline) return 0;
        pollfd input{InputFd, POLLIN, 0};
        int ready = poll(&input, 1, nextWaitMs(t, deadline, limited));
        bool closed = (ready < 0 && errno != EINTR) ||  // EINTR: a resize, handled by the pump
                      (ready > 0 && (input.revents & (POLLERR | POLLNVAL))) ||
                      (ready > 0 && (input.revents & (POLLIN | POLLHUP)) && pumpInput(t) == 0);
        if (closed) {
            t.inputClosed = true;
            event = escKeyEvent();
            return 1;
        }
    }
}

// Outside a key read Ctrl+C is the terminal's interrupt, as on a console: SIGINT comes
// at once whatever the program is doing, so a Ctrl+C typed meanwhile is never left for
// the next prompt as the character 3. Inside a key read (a wait without a time limit) it
// is that character. Only the interrupt character acts: quit and suspend stay plain keys,
// and nothing typed or shown is flushed.
void setInterruptSignal(bool on) {
    termios settings{};
    if (tcgetattr(InputFd, &settings) != 0) return;
    if (on) {
        settings.c_lflag |= ISIG | NOFLSH;
        settings.c_cc[VINTR] = CtrlCCharacter;
        settings.c_cc[VQUIT] = _POSIX_VDISABLE;
        settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else {
        settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    tcsetattr(InputFd, TCSANOW, &settings);
}

int readEvent(void* context, KeyEvent& event, int timeoutMs) {
    CursesTerminal& t = terminalOf(context);
    if (timeoutMs >= 0) return waitForEvent(t, event, timeoutMs);
    setInterruptSignal(false);
    int result = waitForEvent(t, event, timeoutMs);
    setInterruptSignal(true);
    return result;
}

bool inputQuietStillGood(const CursesTerminal& t) {
    return t.inputQuietUntilMicros >= 0 && clockMicros(t.clock) < t.inputQuietUntilMicros;
}

bool eventWaiting(void* context) {
    CursesTerminal& t = terminalOf(context);
    if (t.inputClosed) return true;
    if (inputQuietStillGood(t)) {
        expireKeyBytes(t.parser, nowMs(t));
        dropKeysWhileTooSmall(t);
    } else {
        settleInput(t);
    }
    return !t.parser.events.empty();
}

void inputWaitEnded(void* context, bool readable) {
    CursesTerminal& t = terminalOf(context);
    t.inputQuietUntilMicros = readable ? -1 : clockMicros(t.clock) + QuietInputMicros;
}

void present(void* context, const Console& c) { presentScreen(terminalOf(context), c); }

void bell(void*) { beep(); }

int inputFd(void*) { return InputFd; }

// Stops the whole job as the terminal driver does for Ctrl+Z: SIGTSTP to the process
// group, so a wrapper that runs the program (a script, "bash -c") stops with it and the
// shell gets the terminal back. This process stops with the default action even where
// SIGTSTP was caught, and goes on here once it is continued (fg).
void stopJob() {
    struct sigaction stop {
    }, previous{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &previous);
    if (kill(0, SIGTSTP) != 0) raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
}

// Ctrl+Z at a key read, as less and htop do it: the terminal as the user had it, the
// job stopped, and on return (fg) the whole screen drawn again at whatever size the
// terminal has now.
void suspend(void* context) {
    CursesTerminal& t = terminalOf(context);
    endwin();
    tcsetattr(InputFd, TCSADRAIN, &t.originalSettings);
    stopJob();
    clearok(curscr, TRUE);
    takeNewSize(t);
}

// ---- The terminal's own key sequences ----------------------------------------------------

struct TerminfoKey {
    const char* name;
    std::uint8_t scan;
    bool enhanced;
    bool shift;
};

constexpr TerminfoKey terminfoKeys[] = {
    {"kcuu1", 0x48, true, false}, {"kcud1", 0x50, true, false}, {"kcuf1", 0x4D, true, false},
    {"kcub1", 0x4B, true, false}, {"khome", 0x47, true, false}, {"kend", 0x4F, true, false},
    {"kich1", 0x52, true, false}, {"kdch1", 0x53, true, false}, {"kpp", 0x49, true, false},
    {"knp", 0x51, true, false},   {"kcbt", 0x0F, false, true},  {"kri", 0x48, true, true},
    {"kind", 0x50, true, true},   {"kf1", 0x3B, false, false},  {"kf2", 0x3C, false, false},
    {"kf3", 0x3D, false, false},  {"kf4", 0x3E, false, false},  {"kf5", 0x3F, false, false},
    {"kf6", 0x40, false, false},  {"kf7", 0x41, false, false},  {"kf8", 0x42, false, false},
    {"kf9", 0x43, false, false},  {"kf10", 0x44, false, false}, {"kf11", 0x57, false, false},
    {"kf12", 0x58, false, false},
};

// Extended names (xterm's): the base name alone is the Shift form, a digit suffix is the
// modifier parameter (3 Alt, 5 Ctrl, ...).
constexpr TerminfoKey extendedTerminfoKeys[] = {
    {"kUP", 0x48, true, false},  {"kDN", 0x50, true, false},  {"kRIT", 0x4D, true, false}, {"kLFT", 0x4B, true, false},
    {"kHOM", 0x47, true, false}, {"kEND", 0x4F, true, false}, {"kIC", 0x52, true, false},  {"kDC", 0x53, true, false},
    {"kPRV", 0x49, true, false}, {"kNXT", 0x51, true, false},
};

const char* terminfoString(const std::string& name) {
    char* value = tigetstr(name.c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

void addTerminfoKey(KeyParser& p, const std::string& name, KeyEvent e) {
    if (const char* value = terminfoString(name)) addKeySequence(p, value, e);
}

void addTerminfoKeys(KeyParser& p) {
    for (const TerminfoKey& k : terminfoKeys) {
        KeyEvent e;
        e.scanCode = k.scan;
        e.enhanced = k.enhanced;
        e.shift = k.shift;
        addTerminfoKey(p, k.name, e);
    }
    for (const TerminfoKey& k : extendedTerminfoKeys) {
        KeyEvent e;
        e.scanCode = k.scan;
        e.enhanced = k.enhanced;
        e.shift = true;
        addTerminfoKey(p, k.name, e);
        for (int m = FirstModifier; m <= LastModifier; ++m)
            addTerminfoKey(p, k.name + std::to_string(m), withModifier(e, m));
    }
}

// ---- Start and stop -------------------------------------------------------------------

// A terminfo string without its padding ("$<5>"), which only curses itself interprets.
std::string withoutPadding(const char* text) {
    std::string out;
    for (const char* s = text; *s; ++s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = std::strchr(s, '>');
            if (end) {
                s = end;
                continue;
            }
        }
        out.push_back(*s);
    }
    return out;
}

// What a signal handler writes before it puts the settings back: plain colours, a
// visible cursor, and the normal screen instead of the alternate one.
std::string resetSequence() {
    std::string bytes;
    for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
        if (const char* value = terminfoString(name)) bytes += withoutPadding(value);
    }
    return bytes;
}

// The screen's output failed, so endwin could not put the terminal's screen back either:
// where standard error is the same terminal, the reset goes that way.
void resetThroughErrorOutput() {
    constexpr int ErrorFd = 2;
    if (!isatty(ErrorFd)) return;
    const std::string reset = resetSequence();
    [[maybe_unused]] ssize_t written = ::write(ErrorFd, reset.data(), reset.size());
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

void attachBackend(CursesTerminal& t, Console& c) {
    c.backend = TerminalBackend{};
    c.backend.context = &t;
    c.backend.present = present;
    c.backend.readEvent = readEvent;
    c.backend.eventWaiting = eventWaiting;
    c.backend.bell = bell;
    c.backend.inputFd = inputFd;
    c.backend.inputWaitEnded = inputWaitEnded;
    c.backend.suspend = suspend;
    c.dirty = true;
    t.console = &c;
}

// A run that ends through exit() without the normal stop still leaves a usable terminal.
void restoreAtExit() { restoreAllTtys(); }

void registerExitRestoreOnce() {
    static bool registered = false;  // atexit handlers cannot be removed: add it once per process
    if (!registered) registered = std::atexit(restoreAtExit) == 0;
}

// Until the program installs its own handler, a Ctrl+C must not end it with the terminal
// left raw: the interrupt is ignored, unless someone already handles it.
void ignoreInterruptUntilHandled() {
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
}

bool checkTerminal(std::string& error) {
    if (!isatty(InputFd) || !isatty(OutputFd)) {
        error =
            "this program needs a terminal: start it in a terminal window, not with its input or output "
            "redirected";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set: set it to the type of your terminal, for example TERM=xterm-256color";
        return false;
    }
    return true;
}

void setCursesModes() {
    raw();  // Ctrl+C, Ctrl+S and Ctrl+Z are keys, not signals or flow control
    noecho();
    nonl();                 // Enter arrives as CR
    keypad(stdscr, FALSE);  // the bytes are decoded by key_sequences
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);  // never postpone drawing for typed keys: presents are not repeated
    curs_set(1);
}

}  // namespace

bool startCursesTerminal(CursesTerminal& t, Console& c, std::string& error) {
    if (t.started) {
        error = "the terminal is already started";
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    if (!checkTerminal(error)) return false;
    if (tcgetattr(InputFd, &t.originalSettings) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    // Before curses starts, so curses leaves these signals to the restore handlers.
    registerTtyRestore(InputFd, t.originalSettings);
    installTtyRestoreHandlers();
    registerExitRestoreOnce();
    TerminalTypeFit fit = terminalTypeFit();
    SCREEN* screen = fit == TerminalTypeFit::Fits ? newterm(nullptr, stdout, stdin) : nullptr;
    if (screen == nullptr) {
        unregisterTtyRestore(InputFd);
        if (fit == TerminalTypeFit::CannotPlaceCursor)
            error = std::string("the terminal type \"") + std::getenv("TERM") +
                    "\" cannot place the cursor, and this program draws a full screen: run it in a terminal "
                    "window and set TERM to that terminal's type, for example xterm-256color";
        else
            error = std::string("unknown terminal type \"") + std::getenv("TERM") +
                    "\": set TERM to one your system knows (see the terminfo database), for example xterm-256color";
        return false;
    }
    set_term(screen);
    t.screen = screen;
    setCursesModes();
    ignoreInterruptUntilHandled();
    setInterruptSignal(true);
    t.utf8 = localeIsUtf8();
    t.colourMode = chooseColours();
    findLocaleGlyphs(t);
    setTerminalResetSequence(OutputFd, resetSequence().c_str());
    initKeyParser(t.parser, escapeDelayFrom(std::getenv("ESCDELAY")), t.utf8);
    addTerminfoKeys(t.parser);
    learnBackground(t);
    attachBackend(t, c);
    t.started = true;
    takeNewSize(t);
    return true;
}

void stopCursesTerminal(CursesTerminal& t) {
    if (!t.started) return;
    if (t.console) {
        t.console->backend = TerminalBackend{};
        t.console = nullptr;
    }
    endwin();
    if (t.outputErrno != 0) resetThroughErrorOutput();
    delscreen(static_cast<SCREEN*>(t.screen));
    t.screen = nullptr;
    tcsetattr(InputFd, TCSADRAIN, &t.originalSettings);
    setTerminalResetSequence(OutputFd, "");
    unregisterTtyRestore(InputFd);
    t.started = false;
}

// Last in the file: the terminfo header defines a macro for every capability name.
#include <term.h>

namespace {

// Asked before newterm, which gives up on an unknown type without freeing what it took.
TerminalTypeFit terminalTypeFit() {
    constexpr int HardcopyStatus = 1;  // setupterm's own refusal of a hardcopy type
    int status = 0;
    if (setupterm(nullptr, OutputFd, &status) != OK)
        return status == HardcopyStatus ? TerminalTypeFit::CannotPlaceCursor : TerminalTypeFit::Unknown;
    const char* cup = tigetstr("cup");
    bool placesCursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1) && *cup != '\0' &&
                        tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
    del_curterm(cur_term);
    return placesCursor ? TerminalTypeFit::Fits : TerminalTypeFit::CannotPlaceCursor;
}

}  // namespace
