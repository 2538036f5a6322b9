// Gathering what the form helpers read from the settings document.
#include "app/forms/FormSource.h"

#include "app/PrinterDoc.h"

namespace nalo::app::forms {

namespace {
std::string Lookup(const TextTable* table, const std::string& name) {
    if (table == nullptr)
        return std::string();
    const auto it = table->find(name);
    return it == table->end() ? std::string() : it->second;
}
}  // namespace

FormSource FormSource::Of(const CPrinterDoc& doc) {
    FormSource source;
    source.definitions = &doc.definitions;
    source.currentValues = &doc.currentValues;
    source.supportedValues = &doc.supportedValues;
    source.connectionMode = doc.connectionMode;
    source.portName = doc.portName;
    source.driverName = doc.driverName;
    // The start-up copies the chosen printer's entry of its driver table into the document, so
    // the setup form's rule and the duplex rules read the same name.
    source.printerDriver = doc.driverName;
    return source;
}

std::string FormSource::Current(const std::string& name) const {
    return Lookup(currentValues, name);
}

std::string FormSource::Supported(const std::string& name) const {
    return Lookup(supportedValues, name);
}

}  // namespace nalo::app::forms
