/* The bidirectional-communication library's C interface: the seven entry points as the exchange
 * calls them, the printer record, and the optional host attachment through which a library reaches
 * printers that live inside the host process (the virtual machine). Plain C and nothing of the
 * program, so that a library written in C or C++ can implement it from this header alone. */
#ifndef NALO_BIDI_BIDIAPI_H
#define NALO_BIDI_BIDIAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Library file, loaded only by absolute path from the program's own library directory
 * (nalo::platform::Current().libDir): "<libDir>/<name>.so" with <name> chosen by the OEM brand
 * of the first model file: Corvane -> cvabcomm, Arvo -> avabcomm, Tavik -> tvabcomm, any other
 * brand -> durezeve. */

/* Printer record handed to the enumeration callback: NALO_BIDI_RECORD_SIZE bytes; the port name
 * (NUL-ended, at most NALO_BIDI_PORT_NAME_MAX bytes including the NUL) starts at byte
 * NALO_BIDI_RECORD_PORT; the 16-bit printer id, in host byte order, is at bytes
 * NALO_BIDI_RECORD_ID and NALO_BIDI_RECORD_ID + 1. Every other byte is the library's own. */
#define NALO_BIDI_RECORD_SIZE 412
#define NALO_BIDI_RECORD_PORT 6
#define NALO_BIDI_RECORD_ID 86
#define NALO_BIDI_PORT_NAME_MAX (NALO_BIDI_RECORD_ID - NALO_BIDI_RECORD_PORT)

/* Values the exchange passes. */
#define NALO_BIDI_SEND_CODE 170u         /* fourth argument of BceSendBidi */
#define NALO_BIDI_ENUM_FLAGS 0x80000C00u /* second argument of BceEnumPrinters */
#define NALO_BIDI_ALERT_KIND 2u          /* fourth argument of BceQueryAlerts */

/* BceRegisterApp(0): the application handle for every later call; -1 = failure. */
typedef int16_t (*BceRegisterAppFn)(uint32_t reserved);

/* Never called by the exchange; resolved only so that an incomplete library is refused. */
typedef int (*BceUnregisterAppFn)(int16_t app);

/* Sends one complete NPA request (requestLen bytes) to the printer printerId and waits for its
 * reply. reply receives the reply packet as the printer link would deliver it (one packet, header
 * of the first, data of all); *replyLen is the capacity on entry and the reply's length on return
 * (0 when there was none). zero is always 0, code is NALO_BIDI_SEND_CODE. Returns 0 on success,
 * anything else on failure (reply then unspecified except that *replyLen <= capacity). */
typedef int (*BceSendBidiFn)(int16_t app, uint16_t printerId, uint32_t zero, uint32_t code,
                             uint8_t* reply, uint32_t* replyLen, const uint8_t* request,
                             uint32_t requestLen);

/* Called once per printer, before BceEnumPrinters returns, with a NALO_BIDI_RECORD_SIZE-byte
 * record that is valid only during the call. Returns 1 (go on). */
typedef int (*BceEnumPrintersCallback)(const uint8_t* record);

/* flags is NALO_BIDI_ENUM_FLAGS. Returns 0 on success. */
typedef int (*BceEnumPrintersFn)(int16_t app, uint32_t flags, BceEnumPrintersCallback callback);

/* Never called by the exchange: asks the library to post its alerts as window message `message`
 * with the alert's parameter as first message parameter. */
typedef int (*BceCaptureAlertsFn)(int16_t app, void* window, uint32_t message);

/* Fetches the alert named by an alert message: hi is the high 16 bits of the message's first
 * parameter, param the whole parameter, kind NALO_BIDI_ALERT_KIND. buf receives the alert record
 * (*len in: capacity, 64; out: length); byte 3 = 1 means the printer's state changed as requested
 * (the exchange then signals its alert event). Returns 0 on success. */
typedef int (*BceQueryAlertsFn)(int16_t app, uint16_t hi, uint32_t param, uint32_t kind,
                                uint8_t* buf, uint32_t* len);

/* Never called by the exchange. */
typedef int (*BceReleaseAlertsFn)(int16_t app);

/* ---- Optional extension: printers hosted by the calling process ----
 *
 * A library that exports BceAttachHost is handed, right after it is loaded and before
 * BceRegisterApp, the host's table of callbacks (or NULL when the host has none, e.g. on a real
 * machine). The stand-in library serves the virtual machine's printers through it: it asks the
 * host for the printers and passes each NPA request to the host, which hands it to the in-process
 * virtual printer and returns the printer's reassembled reply.
 *
 * The host table and its context stay valid until the library is unloaded (the exchange unloads
 * it in CloseSettingsEngine or ResetExchangeForTests). All callbacks are called on the thread
 * that called the library entry point; they must not call back into the library. */

#define NALO_BIDI_HOST_VERSION 1u

/* Visitor for NaloBidiHost.enumPrinters: one call per printer. */
typedef void (*NaloBidiPrinterVisitor)(void* visitContext, const char* portName,
                                       uint16_t printerId);

typedef struct NaloBidiHost {
    uint32_t version; /* NALO_BIDI_HOST_VERSION */
    void* context;    /* passed back to every callback */

    /* Calls visit once per printer the host can reach, with its port name (e.g. "USB001") and a
     * non-zero printer id that stays the same for the life of the host. Returns the count. */
    int (*enumPrinters)(void* context, NaloBidiPrinterVisitor visit, void* visitContext);

    /* Delivers one complete NPA request to printer printerId and collects its reply into reply
     * (*replyLen in: capacity; out: length, 0 when none). 0 on success; negative when the printer
     * is unknown, did not answer, or the reply did not fit (then *replyLen is 0). */
    int (*exchange)(void* context, uint16_t printerId, const uint8_t* request, uint32_t requestLen,
                    uint8_t* reply, uint32_t* replyLen);

    /* May be NULL. Fills buf (*len in: capacity; out: length) with the alert record named by
     * param, byte 3 = 1 when the printer's offline/online state matches the last request.
     * 0 on success. */
    int (*queryAlert)(void* context, uint32_t param, uint8_t* buf, uint32_t* len);
} NaloBidiHost;

/* Exported by libraries that serve host printers; returns 0 when it accepted the host. */
typedef int (*BceAttachHostFn)(const NaloBidiHost* host);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* NALO_BIDI_BIDIAPI_H */
