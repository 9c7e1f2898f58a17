// Reading the link's state as the outcome of its last step.
#include "link/link_outcome.h"
#include "frame/program_state.h"

namespace {

struct OutcomeName {
    LinkOutcome outcome;
    const char* name;
};

constexpr OutcomeName OutcomeNames[] = {
    {LinkOutcome::Done, "done"},          {LinkOutcome::StoppedByUser, "stopped by the user"},
    {LinkOutcome::NoAnswer, "no answer"}, {LinkOutcome::Lost, "link lost"},
    {LinkOutcome::BadData, "bad data"},
};

}  // namespace

LinkOutcome linkOutcome(const ProgramState& ps, bool blocks) {
    const LinkState& link = ps.link;
    // Any recorded reason but the no-answer one gives Lost, a missing type reply included; no
    // reason at all falls back to NoAnswer.
    const LinkOutcome failure =
        link.failureReason.empty() || link.failureReason == NoAnswerReason ? LinkOutcome::NoAnswer : LinkOutcome::Lost;
    // Esc after a link error also stops the download, so a recorded reason outranks the user's
    // stop.
    if (downloadStopped(ps)) return link.failureReason.empty() ? LinkOutcome::StoppedByUser : failure;
    if (!link.up) return failure;
    // downloadSequence sets dataValid after its first poll; steps before that would read an older
    // download's verdict.
    if (blocks && !link.dataValid) return LinkOutcome::BadData;
    return LinkOutcome::Done;
}

const char* linkOutcomeName(LinkOutcome outcome) {
    for (const OutcomeName& n : OutcomeNames)
        if (n.outcome == outcome) return n.name;
    // Reached by a value that has no row in OutcomeNames.
    return "?";
}
