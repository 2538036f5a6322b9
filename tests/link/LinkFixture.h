// GoogleTest fixture: a fresh link over a FakeMachine for every test, the reader thread joined
// before the fakes go away.
#pragma once

#include <gtest/gtest.h>

#include "link/LinkFakes.h"
#include "link/Slc.h"

namespace nalo::link::testing {

class LinkTest : public ::testing::Test {
  protected:
    LinkTest() { SlcResetForTests(); }
    ~LinkTest() override { SlcResetForTests(); }

    void SetLoggingLevel(uint32_t level) {
        SetDword(machine.registry, "SOFTWARE\\CORVANE\\CORSLC", "LoggingLevel", level);
    }

    FakeMachine machine;
};

}  // namespace nalo::link::testing
