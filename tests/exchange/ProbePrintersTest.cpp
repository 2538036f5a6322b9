// Probing ports through the printer link: parallel ports marked without a packet, USB printers
// asked for their model, ports that do not open or do not answer left out.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"

namespace nalo::exchange {
namespace {

using testing::Hex;

const auto kPreparatory = Hex("A5 0006 50 03 04 20 20 20");
const auto kModelQuery = Hex("A5 0006 50 E0 EB 00 00 B2");

class ProbeOverLink : public testing::MachineTest {
  protected:
    void UseModelCode(char code) {
        sim::PrinterBehaviour b;
        b.modelCode = code;
        Usb()->SetBehaviour(b);
    }
    TextTable models;
};

TEST_F(ProbeOverLink, ParallelAndUsbPrinterWithModelCodeF) {
    UseModelCode('F');
    TextTable ports = {{"LPT1: - Corvane Q380", "LPT1"}, {"USB001 - Corvane Q380", "USB001"}};
    EXPECT_TRUE(ProbePrinters(ports, models));
    EXPECT_EQ(models, (TextTable{{"LPT1", "Unavailable"}, {"USB001", "Corvane Q380"}}));
    // An accepted preparatory reply is not followed by a second preparatory packet.
    EXPECT_EQ(Usb()->ReceivedCommands(), (std::vector<sim::Bytes>{kPreparatory, kModelQuery}));
    link::SlcClosePort("LPT1");
    EXPECT_TRUE(Lpt()->Report().items.empty());
}

TEST_F(ProbeOverLink, OnlyParallelPortsSendNothing) {
    TextTable ports = {{"a", "LPT1"}, {"b", "LPT2"}};
    EXPECT_TRUE(ProbePrinters(ports, models));
    EXPECT_EQ(models, (TextTable{{"LPT1", "Unavailable"}, {"LPT2", "Unavailable"}}));
    EXPECT_TRUE(Usb()->WireRecord().empty());
    EXPECT_TRUE(Lpt()->Report().items.empty());
}

TEST_F(ProbeOverLink, ModelCodes) {
    struct Case {
        char code;
        bool supported;
    };
    // "?" is one of the library's codes, not the link's.
    const Case cases[] = {{'+', true}, {'-', true},  {'5', true},  {'>', true},  {'F', true},
                          {'I', true}, {'?', false}, {'G', false}, {'\0', false}};
    for (const Case& c : cases) {
        UseModelCode(c.code);
        models.clear();
        TextTable ports = {{"k", "USB001"}};
        EXPECT_EQ(ProbePrinters(ports, models), c.supported) << c.code;
        EXPECT_EQ(models.count("USB001"), c.supported ? 1u : 0u) << c.code;
    }
}

TEST_F(ProbeOverLink, PortsThatDoNotOpenAnswerOrLeadAnywhereAreLeftOut) {
    TextTable ports = {{"a", "USB007"}, {"b", "FILE:"}, {"c", "IP_10.0.0.9"}};
    EXPECT_FALSE(ProbePrinters(ports, models));
    EXPECT_TRUE(models.empty());

    sim::PrinterBehaviour b;
    b.faults = sim::kFaultNoAnswer;
    Usb()->SetBehaviour(b);
    EXPECT_FALSE(ProbePrinters({{"k", "USB001"}}, models));
    EXPECT_TRUE(models.empty());
}

}  // namespace
}  // namespace nalo::exchange
