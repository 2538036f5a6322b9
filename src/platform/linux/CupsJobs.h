// Raw print jobs through the CUPS scheduler: how a command file reaches printers behind CUPS
// queues (USB, parallel and network queues alike), with each job followed to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace nalo::platform::linuxbackend {

// What the scheduler says about one queue before anything is sent to it.
struct CupsQueueState {
    enum class Kind {
        Ready,         // idle or printing, accepting jobs
        Stopped,       // printer-state stopped: a job would wait until someone resumes the queue
        NotAccepting,  // the queue refuses new jobs
        Missing,       // no such queue
        Unreachable,   // the scheduler did not answer
    };
    Kind kind = Kind::Unreachable;
    std::string message;  // printer-state-message or the scheduler's error, may be empty
};

// A job's state as the scheduler last reported it.
struct CupsJobState {
    enum class Kind {
        Completed,
        Pending,     // pending or held: never ran within the wait
        Processing,  // still printing when the wait ended
        Stopped,     // processing-stopped
        Canceled,
        Aborted,
        Unknown,  // the job could not be looked up
    };
    Kind kind = Kind::Unknown;
    std::string message;  // job-printer-state-message / job-state-reasons, may be empty
};

// The state word shown to the user ("completed", "pending", ...).
const char* JobStateName(CupsJobState::Kind kind);

// The scheduler's view of the queue named name.
CupsQueueState QueryQueueState(const std::string& name);

// Submits bytes as one job of the raw format (application/vnd.cups-raw: no filter touches
// them) to the queue, titled title. The job id (> 0), or 0 with the scheduler's reason in error.
int SubmitRawJob(const std::string& queue, const std::string& title,
                 const std::vector<uint8_t>& bytes, std::string& error);

// Asks for the job's state until it has ended (completed, canceled, aborted, stopped) or timeoutMs
// of clock's time have passed, asking every pollMs. The last state seen.
CupsJobState WaitForJobEnd(int jobId, Clock& clock, uint32_t timeoutMs, uint32_t pollMs = 100);

}  // namespace nalo::platform::linuxbackend
