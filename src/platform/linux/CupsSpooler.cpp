// CUPS queues as spooler printer objects.
#include "platform/linux/CupsSpooler.h"

#include <cups/cups.h>

#include <cstring>

namespace nalo::platform::linuxbackend {

// Reads the CUPS destination list through libcups and turns it into spooler printer objects.
// QueryQueues is the single source. ListPrinters and UsbPortUri each call it afresh and run the
// result through UsbPortNames, so both number USB ports from the queue set as it is at the moment
// of the call. Instances and temporary queues are dropped here, so they never take a USB number
// either.
std::optional<std::vector<CupsQueue>> CupsSpooler::QueryQueues() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (count <= 0) {
        cupsFreeDests(count, dests);
        // A scheduler without queues answers "not found"; that is an empty list, not a failure.
        const ipp_status_t status = cupsLastError();
        // With no destinations, cupsLastError decides. A status in the successful range or
        // not-found means an empty list, and any other status means the server could not be asked.
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND) {
            return std::vector<CupsQueue>{};
        }
        return std::nullopt;
    }
    std::vector<CupsQueue> queues;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance != nullptr)
            continue;
        const char* temporary = cupsGetOption("printer-is-temporary", d.num_options, d.options);
        if (temporary && std::strcmp(temporary, "true") == 0)
            continue;
        CupsQueue q;
        // A destination without a name gets empty text instead of a null string.
        q.name = d.name ? d.name : "";
        if (const char* v = cupsGetOption("printer-make-and-model", d.num_options, d.options)) {
            q.hasMakeAndModel = true;
            q.makeAndModel = v;
        }
        if (const char* v = cupsGetOption("device-uri", d.num_options, d.options)) {
            q.hasDeviceUri = true;
            q.deviceUri = v;
        }
        queues.push_back(std::move(q));
    }
    cupsFreeDests(count, dests);
    return queues;
}

bool CupsSpooler::ListPrinters(std::vector<SpoolerObject>& objects) {
    const auto queues = QueryQueues();
    if (!queues)
        return false;
    const auto usbPorts = UsbPortNames(*queues);
    for (const auto& q : *queues) {
        SpoolerObject o;
        o.subkey = q.name;
        // The driver text is copied even when absent (then empty); hasDriver says whether it
        // counts.
        o.hasDriver = q.hasMakeAndModel;
        o.driver = q.makeAndModel;
        o.hasPort = q.hasDeviceUri;
        if (q.hasDeviceUri)
            o.port = PortForDeviceUri(q.deviceUri, usbPorts);
        o.hasName = true;
        o.name = q.name;
        objects.push_back(std::move(o));
    }
    return true;
}

std::optional<std::string> CupsSpooler::UsbPortUri(const std::string& portName) {
    const auto queues = QueryQueues();
    if (!queues)
        return std::nullopt;
    // This is a reverse lookup in the port numbering. Port names are distinct in the map, so at
    // most one URI matches.
    for (const auto& [uri, port] : UsbPortNames(*queues)) {
        if (port == portName)
            return uri;
    }
    return std::nullopt;
}

}  // namespace nalo::platform::linuxbackend
