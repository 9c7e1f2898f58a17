// What a step of the link ended with, and why: the flows decide from it.
#pragma once

struct ProgramState;

enum class LinkOutcome {
    Done,           // the step did what it was for
    StoppedByUser,  // Esc, confirmed where the program asks
    NoAnswer,       // no ACK or NAK within the idle limit (WFA)
    Lost,           // a reply stopped coming, or the type reply never came (DNLD, HCM TYPE)
    BadData,        // the download arrived, but a check failed or a reply was malformed
};

// The link errors, as the screen and the interrupted notice tell them.
constexpr const char* NoAnswerReason = "CONNECTION NOT ESTABLISHED (WFA)";
constexpr const char* LostReplyReason = "CONNECTION FAILED (DNLD)";
constexpr const char* NoTypeReplyReason = "CONNECTION NOT ESTABLISHED (HCM TYPE)";

// The outcome the link's state shows after a step (BadData only counts once `blocks`
// have been received, as at the end of the download sequence).
LinkOutcome linkOutcome(const ProgramState& ps, bool blocks = false);
// "done", "stopped by the user", ... for the trace and the tests' messages.
const char* linkOutcomeName(LinkOutcome outcome);
