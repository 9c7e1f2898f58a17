// The program's state for the whole run, owned by `main`: a few records, each written by
// one floor (named beside it), and the console, clock and trace the frame stands on. A
// function takes the record it needs; the whole state goes only to the flows that span
// floors. Headers declare these types; only the files that use the state include this.
// A file that uses only some records includes their headers (frame/index_state.h and so on).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "records/index_record.h"
#include "records/program_name.h"
#include "records/decoded_images.h"
#include "frame/config_state.h"
#include "frame/index_state.h"
#include "frame/run_options.h"
#include "frame/savings_state.h"
#include "frame/serial_device.h"
#include "frame/trace_log.h"
#include "frame/viewer_state.h"
#include "platform/clock.h"
#include "platform/fixed_text.h"
#include "platform/text_file.h"
#include "records/savings_inputs.h"
#include "sim/sim_module.h"
#include "records/download_contents.h"
#include "records/file_header.h"
#include "records/file_kind.h"

// The user's ports file over one run: the devices chosen in it (--com1 and --com2, or a
// device picked at the COM port question) are kept there once they have opened.
struct PortMemory {
    std::string file;         // "" when neither XDG_CONFIG_HOME nor HOME is set
    std::string pending[2];   // COM1's and COM2's device to keep once it opened; "" none
    std::string readProblem;  // the file is there but could not be read: it is never replaced
    std::string warning;      // a device that opened could not be kept
};

// The serial port in use, over its device.
struct SerialPort {
    SerialDevice device;
    bool isOpen = false;  // the last openPort succeeded
    std::uint8_t lookAheadByte = 0;
    bool lookAheadValid = false;
    bool failureReported = false;  // a device that failed mid-use is reported once
    bool openFailureTold = false;  // the start-up's failed open is on the status line
};

// The link with the control module: written by the link floor (handshake, transfer).
struct LinkState {
    bool up = false;            // the handshake succeeded and no block has failed since
    bool failed = false;        // the last wait or block failed
    std::string failureReason;  // the link error of this download ("CONNECTION FAILED (DNLD)"), or ""
    bool failureSeen = false;   // the user saw that error and went on with Esc
    bool lost = false;          // the module stopped answering: the download's steps after it do nothing
    // The work window while the status row is the window (the transfer): link errors are
    // printed there, where they stay readable.
    WindowSave transferWorkWindow{0, 4, ScreenColumns - 1, ScreenRows - 2, 0, 4};
    int resendCountdown = 0;
    int moduleKind = 2;  // 2 or 3, from the type query
    int baudIndex = 3;   // the line speed told on connecting (1200 baud)
    int receiveLength = 0;
    bool replyComplete = false;
    bool dataValid = true;
    std::uint16_t crcAccumulator = 0;
    char ReceiveBuffer[ReceiveBufferCapacity] = {};
    std::uint8_t TypeReply[TypeReplyCapacity] = {};
};

// The files a download is saved in: the serials as the file names and the index take
// them (entered in the dialogue, kept in the configuration), the file being written, the
// files that landed.
struct DownloadFilesState {
    FixedText<79> heaterSerial;
    FixedText<8> moduleSerial;
    std::string fileName;  // the file being written
    bool replacedExisting = false;
    std::vector<std::string> saved;  // the files of this download that landed
    FileKind kind = FileKind::None;  // what this download was written as (its files' kind)
};

struct ProgramState {
    Console console;
    Clock clock;
    RunOptions options;
    PortMemory portMemory;
    std::unique_ptr<SimModule> simulatedModule;  // --simulate and scenario tests
    TraceLog trace;                              // --trace: the serial device writes to it too
    FileFaults fileFaults;                       // failures a test injects into every file the program writes

    // Lifecycle and main menu. abortRequested is the user's answer alone (Esc, or Y to the
    // abort question) that ends the flow in progress; a lost link, a failed device or a
    // save that wrote nothing is told by what the step returns.
    bool abortRequested = false;
    bool quitRequested = false;
    std::string startFolder;    // a cut start folder would lead back to the wrong place
    TextWriter printoutStream;  // PRINTOUT.TXT for the whole run

    // Serial port and link
    int comPort = 1;
    SerialPort port;  // frame (serial_port)
    LinkState link;   // link

    // The download's contents: the dialogue's entries (written by the download dialogue)
    // and the module's decoded images (written by the link's decoders).
    DownloadContents download;

    DownloadFilesState files;  // download (dialogue, file writer), config (kept serials)
    ConfigState settings;      // config
    IndexState index;          // index
    ViewerState view;          // app (view flow), viewer
    SavingsState savings;      // savings
};

// A download stops at the user's Esc and when the module is lost: every step after that
// does nothing.
inline bool downloadStopped(const ProgramState& ps) { return ps.abortRequested || ps.link.lost; }
