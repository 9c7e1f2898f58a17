/*
 * Stands between a console and its terminal backend and keeps a copy of the screen at each
 * unlimited key read. Attaching swaps the console's backend for one whose functions get this
 * object as context and pass each call on to the saved backend with that backend's own context.
 * Tests then search the copies in the order in which they were taken.
 */
#include "tests/support/key_wait_screens.h"

namespace {

KeyWaitScreens& of(void* context) { return *static_cast<KeyWaitScreens*>(context); }

void present(void* context, const Console& c) { of(context).inner.present(of(context).inner.context, c); }

// Only a read that may wait is a key wait; a look at keys typed ahead is not.
int readEvent(void* context, KeyEvent& e, int timeoutMs) {
    KeyWaitScreens& log = of(context);
    // A negative timeout is the read without a limit. The copy is made before the call is passed
    // on, while the screen is still what the user is looking at.
    if (timeoutMs < 0 && log.console != nullptr) {
        std::string screen;
        for (int row = 1; row <= ScreenRows; ++row) screen += screenRow(*log.console, row) + "\n";
        log.screens.push_back(screen);
    }
    return log.inner.readEvent(log.inner.context, e, timeoutMs);
}

bool eventWaiting(void* context) { return of(context).inner.eventWaiting(of(context).inner.context); }
void bell(void* context) { of(context).inner.bell(of(context).inner.context); }
int inputFd(void* context) { return of(context).inner.inputFd(of(context).inner.context); }

}  // namespace

void KeyWaitScreens::attach(Console& c) {
    // Saved before the backend is replaced; the other way round, each call would be passed back to
    // itself without end. The console keeps this object's address, so the object must stay in
    // place while the console is used.
    inner = c.backend;
    console = &c;
    c.backend = TerminalBackend{this, present, readEvent, eventWaiting, bell, inputFd};
}

std::vector<std::string> screenRows(const std::string& screen) {
    std::vector<std::string> rows;
    std::size_t at = 0;
    while (at < screen.size()) {
        std::size_t end = screen.find('\n', at);
        if (end == std::string::npos) end = screen.size();
        std::string row = screen.substr(at, end - at);
        // For a row of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
        at = end + 1;
    }
    return rows;
}

std::string KeyWaitScreens::firstShowing(const std::string& text) const {
    for (const std::string& s : screens)
        if (s.find(text) != std::string::npos) return s;
    return "";
}
