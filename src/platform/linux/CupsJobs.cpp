// Raw jobs through libcups: queue state, submission and the wait for a job's end.
#include "platform/linux/CupsJobs.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace nalo::platform::linuxbackend {

namespace {

// Prefers libcups' own text for the last error; when that is null or empty, falls back to the
// generic text for the last status code.
std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// Joins every string value of a possibly null attribute with ", ", skipping null values and the
// keyword "none". For example, "media-empty", "none", "toner-low" gives "media-empty, toner-low".
std::string JoinedValues(ipp_attribute_t* attr) {
    std::string joined;
    for (int i = 0; attr && i < ippGetCount(attr); ++i) {
        const char* v = ippGetString(attr, i, nullptr);
        if (!v || std::strcmp(v, "none") == 0)
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += v;
    }
    return joined;
}

}  // namespace

// Unknown leaves the switch and falls through to the "unknown" return.
const char* JobStateName(CupsJobState::Kind kind) {
    switch (kind) {
        case CupsJobState::Kind::Completed:
            return "completed";
        case CupsJobState::Kind::Pending:
            return "pending";
        case CupsJobState::Kind::Processing:
            return "processing";
        case CupsJobState::Kind::Stopped:
            return "stopped";
        case CupsJobState::Kind::Canceled:
            return "canceled";
        case CupsJobState::Kind::Aborted:
            return "aborted";
        case CupsJobState::Kind::Unknown:
            break;
    }
    return "unknown";
}

CupsQueueState QueryQueueState(const std::string& name) {
    CupsQueueState state;
    char uri[HTTP_MAX_URI];
    // Builds the queue's URI on the local scheduler; the queue name is encoded into the path.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs",
                                          "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(sizeof kWanted / sizeof kWanted[0]), nullptr, kWanted);
    // A direct request, so that a scheduler that cannot be reached is told from a missing queue.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    const ipp_status_t status = cupsLastError();
    // Any status above IPP_STATUS_OK_EVENTS_COMPLETE counts as a failure, as does no response at
    // all.
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // Only not-found means Missing, and it gets no message; every other failure is Unreachable
        // and carries libcups' error text.
        state.kind = status == IPP_STATUS_ERROR_NOT_FOUND ? CupsQueueState::Kind::Missing
                                                          : CupsQueueState::Kind::Unreachable;
        if (state.kind == CupsQueueState::Kind::Unreachable)
            state.message = LastCupsError();
        ippDelete(response);
        return state;
    }
    state.message = JoinedValues(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT));
    const std::string reasons =
        JoinedValues(ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD));
    // printer-state-message is preferred; the joined state reasons are used only when it is empty.
    if (state.message.empty())
        state.message = reasons;
    const int printerState =
        ippGetInteger(ippFindAttribute(response, "printer-state", IPP_TAG_ENUM), 0);
    ipp_attribute_t* accepting =
        ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // Stopped is checked first, so a stopped queue that also refuses jobs reports Stopped. A queue
    // without printer-is-accepting-jobs counts as accepting.
    if (printerState == IPP_PSTATE_STOPPED) {
        state.kind = CupsQueueState::Kind::Stopped;
    } else if (accepting && !ippGetBoolean(accepting, 0)) {
        state.kind = CupsQueueState::Kind::NotAccepting;
    } else {
        state.kind = CupsQueueState::Kind::Ready;
    }
    ippDelete(response);
    return state;
}

// Returns the new job's id, or 0 with error set. The job is created first, then its one raw
// document is started, written and finished.
int SubmitRawJob(const std::string& queue, const std::string& title,
                 const std::vector<uint8_t>& bytes, std::string& error) {
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0) {
        error = LastCupsError();
        return 0;
    }
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(),
                                  CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    // Empty bytes skip the write, but the document is still started and finished.
    if (sent && !bytes.empty()) {
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes.data()),
                                    bytes.size()) == HTTP_STATUS_CONTINUE;
    }
    // The document is finished even after a failed write, so that the request is closed.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // The error text is taken before the cancel, so that the cancel's own status cannot
        // replace it.
        error = LastCupsError();
        // A half-sent job must not print what arrived of it later.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return 0;
    }
    return job;
}

namespace {

CupsJobState QueryJobState(int jobId) {
    CupsJobState state;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", jobId);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(sizeof kWanted / sizeof kWanted[0]), nullptr, kWanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // On failure, kind keeps the default of CupsJobState and only message is set.
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        state.message = LastCupsError();
        ippDelete(response);
        return state;
    }
    // Held jobs count as Pending. A job-state not listed here leaves kind at its default.
    switch (ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0)) {
        case IPP_JSTATE_PENDING:
        case IPP_JSTATE_HELD:
            state.kind = CupsJobState::Kind::Pending;
            break;
        case IPP_JSTATE_PROCESSING:
            state.kind = CupsJobState::Kind::Processing;
            break;
        case IPP_JSTATE_STOPPED:
            state.kind = CupsJobState::Kind::Stopped;
            break;
        case IPP_JSTATE_CANCELED:
            state.kind = CupsJobState::Kind::Canceled;
            break;
        case IPP_JSTATE_ABORTED:
            state.kind = CupsJobState::Kind::Aborted;
            break;
        case IPP_JSTATE_COMPLETED:
            state.kind = CupsJobState::Kind::Completed;
            break;
        default:
            break;
    }
    std::string message =
        JoinedValues(ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT));
    // For a job that has not completed, the state reasons are added. For example, message "Paused"
    // with reasons "job-printer-stopped" gives "Paused (job-printer-stopped)", and reasons alone
    // are used when there is no message. Only the exact string "job-completed-successfully" is
    // left out.
    if (state.kind != CupsJobState::Kind::Completed) {
        const std::string reasons =
            JoinedValues(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD));
        if (!reasons.empty() && reasons != "job-completed-successfully")
            message = message.empty() ? reasons : message + " (" + reasons + ")";
    }
    state.message = message;
    ippDelete(response);
    return state;
}

bool HasEnded(CupsJobState::Kind kind) {
    // Stopped counts as an end, so the wait does not run on to its timeout for a job that will not
    // move by itself.
    return kind == CupsJobState::Kind::Completed || kind == CupsJobState::Kind::Canceled ||
           kind == CupsJobState::Kind::Aborted || kind == CupsJobState::Kind::Stopped;
}

}  // namespace

// Returns the last state queried, whether the job ended or the deadline passed, so the caller must
// check kind. At least one query is made, even with timeoutMs 0.
CupsJobState WaitForJobEnd(int jobId, Clock& clock, uint32_t timeoutMs, uint32_t pollMs) {
    const uint64_t deadline = clock.NowMs() + timeoutMs;
    for (;;) {
        const CupsJobState state = QueryJobState(jobId);
        if (HasEnded(state.kind))
            return state;
        const uint64_t now = clock.NowMs();
        if (now >= deadline)
            return state;
        // The sleep is clipped to the deadline. With timeout 5000 and poll 2000 started at 0, and
        // queries taking no time, it queries at 0, 2000 and 4000, sleeps 1000, then queries once
        // more at 5000 before giving up.
        clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(pollMs, deadline - now)));
    }
}

}  // namespace nalo::platform::linuxbackend
