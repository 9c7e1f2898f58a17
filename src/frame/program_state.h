// The one program-wide record. `main` owns it for the whole run and passes it to every
// operation; each field is written by the operation group named beside it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "records/index_record.h"
#include "records/program_name.h"
#include "records/decoded_images.h"
#include "frame/serial_device.h"
#include "frame/trace_log.h"
#include "platform/clock.h"
#include "platform/fixed_text.h"
#include "platform/text_file.h"
#include "records/savings_inputs.h"
#include "sim/sim_module.h"
#include "records/file_header.h"

// The longest path the system takes (PATH_MAX less its terminator): a download folder
// is kept whole up to this length, never cut.
constexpr std::size_t FolderPathCapacity = 4095;

// How the program reaches the world; set from the command line before start-up.
struct RunOptions {
    std::string com1Path = "/dev/ttyS0";
    std::string com2Path = "/dev/ttyS1";
    bool simulate = false;
    SimOptions simOptions;            // the module put on both ports by --simulate
    std::string startArgument;        // the download file named on the command line, if any
    bool hasStartArgument = false;
    std::string tracePath;            // --trace FILE: the run's exchanges are traced there
    std::string arguments;            // the command line as given, for the trace's header
    DeviceFolders deviceFolders;      // where the serial devices present are looked for
};

// The user's ports file over one run: the devices chosen in it (--com1 and --com2, or a
// device picked at the COM port question) are kept there once they have opened.
struct PortMemory {
    std::string file;                 // "" when neither XDG_CONFIG_HOME nor HOME is set
    std::string pending[2];           // COM1's and COM2's device to keep once it opened; "" none
    std::string readProblem;          // the file is there but could not be read: it is never replaced
    std::string warning;              // a device that opened could not be kept
};

// The serial port in use, over its device.
struct SerialPort {
    SerialDevice device;
    bool isOpen = false;              // the last openPort succeeded
    std::uint8_t lookAheadByte = 0;
    bool lookAheadValid = false;
    bool failureReported = false;     // a device that failed mid-use is reported once
    bool openFailureTold = false;     // the start-up's failed open is on the status line
};

struct ProgramState {
    Console console;
    Clock clock;
    RunOptions options;
    PortMemory portMemory;
    std::unique_ptr<SimModule> simulatedModule;   // --simulate and scenario tests
    TraceLog trace;                   // --trace: the serial device writes to it too
    FileFaults fileFaults;            // failures a test injects into every file the program writes

    // Lifecycle and main menu
    bool abortRequested = false;
    bool quitRequested = false;
    int startDrive = 3;
    std::string startFolder;          // a cut start folder would lead back to the wrong place
    TextWriter printoutStream;        // PRINTOUT.TXT for the whole run
    FixedText<79> lastFileName;
    char fileKindLetter = 0;
    int baudIndex = 3;

    // Serial port and handshake
    int comPort = 1;
    SerialPort port;
    bool linkUp = false;
    bool linkFailed = false;
    std::string linkFailureReason;    // the link error of this download ("CONNECTION FAILED (DNLD)"), or ""
    bool linkFailureSeen = false;     // the user saw that error and went on with Esc
    // The work window while the status row is the window (the transfer): link errors are
    // printed there, where they stay readable.
    WindowSave transferWorkWindow{0, 4, ScreenColumns - 1, ScreenRows - 2, 0, 4};
    int resendCountdown = 0;

    // Transfer and decoding
    int receiveLength = 0;
    bool replyComplete = false;
    bool dataValid = true;
    std::uint16_t crcAccumulator = 0;
    int typeCode = 0;
    int firmwareVersion = 0;
    int modelBits = 0;
    char ReceiveBuffer[ReceiveBufferCapacity] = {};
    std::uint8_t TypeReply[TypeReplyCapacity] = {};
    std::uint8_t HeaderBlock[HeaderBlockCapacity] = {};
    std::uint32_t WordBlock[WordBlockCapacity] = {};
    std::uint8_t RecordBlock[RecordBlockCapacity] = {};
    std::uint8_t HistoryBlock[HistoryBlockCapacity] = {};
    int moduleKind = 2;

    // Download dialogue
    FixedText<79> downloadDate;
    FixedText<79> ownerName;
    FixedText<79> heaterSerialEntry;
    FixedText<79> heaterSerial;
    FixedText<79> moduleSerialEntry;
    FixedText<8> moduleSerial;
    int coolantMode = 0;

    // Download file writer
    std::string downloadFileName;
    bool replacedExisting = false;
    std::vector<std::string> savedDownloadFiles;   // the files of this download that landed
    double fleetFlameHours = 0.0;
    double fleetTotalHours = 0.0;

    // Configuration and download folder
    bool configChanged = false;
    bool configSaveFailed = false;    // told on standard error once the screen is restored
    int configReadErrno = 0;          // VANTOLIX.CFG is there but could not be read: never written over
    int configSaveUnconfirmed = 0;    // saved, but the disk did not confirm it (the reason); told on standard error
    FixedText<FolderPathCapacity> downloadFolder;
    std::string indexName;

    // Download index
    std::vector<IndexRecord> indexTable;
    int indexCount = 0;
    bool indexChanged = false;
    // The rebuild's records, each as its line in VANTOLIX.IND reads back: importIndex takes
    // them instead of reading the file again, and so the index also works in a folder
    // where the file could not be written.
    std::vector<IndexRecord> rebuiltIndex;
    bool indexFromRebuild = false;
    std::string indexNotSavedToldIn;  // the folder where the user was told the index cannot be saved
    std::vector<std::string> filesNotRead;   // "NAME: why", left out by the last rebuild, not yet told
    int rememberedHighlightRow = 1;   // index list: the row of the last highlight drawn

    // Viewer
    FixedText<127> currentFileName;
    std::string viewFolder;           // where a file named on the command line is read; "" for the download folder
    bool detailedView = false;
    FileHeader fileHeader;
    LineTable lineTable;

    // Savings
    SavingsInputs savings;
    double savingsThisUnit = 0.0;
    double savingsAllUnits = 0.0;
};
