// The download folder prompts, entering a folder (with creation during a download),
// relative folders, drive letters and the folder's short name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/download_folder.h"
#include "console/key_input.h"
#include "platform/folder_ops.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;


// Drives the folder prompts and the functions that enter a folder with keys scripted in advance,
// then looks at the screen, the current folder, the settings and VANTOLIX.IND. The prompts put the
// answer into settings.downloadFolder; enterDownloadFolder then goes there, offers to create a
// missing folder and loads the index, while enterFolder reports a missing folder and falls back.
// Keys have to be queued before the call that reads them, and a readsPastEnd of 0 shows that no
// more were asked for than scripted. This helper counts the rows that hold a text, so two hits in
// one row count once.
int screenCount(const Console& c, const std::string& text) {
    int n = 0;
    for (int r = 1; r <= 25; ++r)
        if (screenRow(c, r).find(text) != std::string::npos) ++n;
    return n;
}

// A rig working in the temporary folder as after start-up, with the work window set.
struct FolderRig {
    // The order of these members matters. The folder is made before the rig and removed after it,
    // and ps refers into the rig, so it has to come last.
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();
    FolderRig() {
        ps.startFolder = folder.path;
        ps.settings.downloadFolder = folder.path;
        // The work window covers rows 5 to 24, which leaves row 25 outside it for the line that
        // lists the keys.
        setWindow(ps.console, 1, 5, 80, 24);
    }
    MemoryTerminal& keys() { return rig->terminal; }
};

// The lines hold owner, date, heater serial and module serial, followed by a data record. Its
// fourth field, 7.25, is what the first prompt test expects as the fleet's total hours.
void writeHistoryFile(const std::string& path) {
    writeFileBytes(path, "OWNER\r\n2024-03-05\r\nH-1\r\nC51234\r\n1,2,3.5,7.25,000,000,1,1,1,1,1,0,1,03,0258,2C\r\n");
}

TEST(IndexName, IsTheTextAfterTheLastSlash) {
    EXPECT_EQ(indexNameOf("/srv/heaters/FLEET"), "FLEET");
    // Nothing follows the only slash of the root folder, so its name is empty; a path that ends in
    // a slash gives the same result.
    EXPECT_EQ(indexNameOf("/"), "");
    EXPECT_EQ(indexNameOf("/srv/heaters/"), "");
    EXPECT_EQ(indexNameOf("HEATERS"), "HEATERS");
    // A dot is an ordinary character here, and what follows it is not cut off as an extension.
    EXPECT_EQ(indexNameOf("data/j.smith"), "j.smith");
}

TEST(DownloadFolderPrompt, EnterKeepsTheFolderAndTheIndexIsRebuiltThere) {
    FolderRig r;
    writeHistoryFile("C51234.HIS");
    // Enter alone accepts the folder already shown.
    typeText(r.keys(), "\r");
    promptDownloadFolder(r.ps);
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path);
    EXPECT_EQ(screenRow(r.ps.console, 6).substr(0, 46), " Enter location you wish to download data to  ");
    EXPECT_EQ(screenRow(r.ps.console, 7).substr(0, 47), " or press [Enter] to accept current location:  ");
    EXPECT_EQ(screenRow(r.ps.console, 25).substr(0, 34), " [Esc] >Exit    [Enter] ><Default>");
    // Taken before the folder is entered, to show below that loading the index leaves the cursor
    // in its row.
    int rowAfter = whereY(r.ps.console);
    enterDownloadFolder(r.ps);
    EXPECT_EQ(currentFolder(), r.folder.path);
    // The index was built from the one history file: module serial, kind, date, owner and heater
    // serial, ended by CR LF.
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "C51234,HIS,2024-03-05,OWNER,H-1\r\n");
    EXPECT_DOUBLE_EQ(r.ps.index.fleetTotalHours, 7.25);
    EXPECT_EQ(r.ps.settings.indexName, indexNameOf(r.folder.path));
    EXPECT_TRUE(r.ps.settings.changed);
    EXPECT_EQ(whereY(r.ps.console), rowAfter);  // the cursor stays in the work window
    EXPECT_EQ(screenRow(r.ps.console, 25).substr(0, 34), " [Esc] >Exit    [Enter] ><Default>");
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

TEST(DownloadFolderPrompt, RefusedCharactersAskAgainFromTheUnchangedFolder) {
    for (char refused : std::string("\\*?\"<>|,`^+=();")) {
        FolderRig r;
        // The first Enter hands in the bad text and is answered with the error. The second accepts
        // the folder offered again, which must be the old one without the "/A" typed before.
        typeText(r.keys(), std::string("/A") + refused + "\r\r");
        promptDownloadFolder(r.ps);
        EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path) << refused;
        EXPECT_EQ(screenCount(r.ps.console, " *** ERROR *** Invalid character(s) entered"), 1) << refused;
        EXPECT_EQ(r.keys().readsPastEnd, 0) << refused;
    }
}

TEST(DownloadFolderPrompt, TheFolderInUseIsKeptWhateverItsNameHolds) {
    FolderRig r;
    // Brackets and commas are refused when typed, but this folder is already in use. Checking it
    // again would leave the user unable to accept it with Enter.
    r.ps.settings.downloadFolder = r.folder.path + "/Fleet (2), north";
    typeText(r.keys(), "\r");
    promptDownloadFolder(r.ps);
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path + "/Fleet (2), north");
    EXPECT_FALSE(screenContains(r.ps.console, "Invalid character"));
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

TEST(DownloadFolderPrompt, FullStopsAndSlashesAreTakenAsTyped) {
    FolderRig r;
    typeText(r.keys(), "/j.smith/v.2\r");  // the editor upper-cases what is typed
    promptDownloadFolder(r.ps);
    // The typed text is added to the end of the folder shown, which is why the result begins with
    // the temporary folder.
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path + "/J.SMITH/V.2");
    EXPECT_FALSE(screenContains(r.ps.console, "Invalid character"));
}

TEST(DownloadFolderPrompt, EscAbortsWithoutAQuestionAndAnEarlierAbortReadsNoKey) {
    FolderRig r;
    // Set beforehand to show that Esc at this prompt clears it and asks for an abort instead. The
    // "/X" typed before Esc is dropped.
    r.ps.quitRequested = true;
    typeText(r.keys(), "/X\x1b");
    promptDownloadFolder(r.ps);
    EXPECT_TRUE(r.ps.abortRequested);
    EXPECT_FALSE(r.ps.quitRequested);
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path);
    EXPECT_FALSE(screenContains(r.ps.console, "Abort downloading"));

    FolderRig aborted;
    aborted.ps.abortRequested = true;
    typeText(aborted.keys(), "\r");
    promptDownloadFolder(aborted.ps);
    EXPECT_TRUE(screenContains(aborted.ps.console, " or press [Enter] to accept current location: "));
    // The one scripted key is still there: with an abort already requested, the question is drawn
    // but not waited on.
    EXPECT_EQ(aborted.keys().script.size(), 1u);
}

TEST(IndexFolderPrompt, PrintsItsOwnQuestionAndTakesAFolder) {
    FolderRig r;
    typeText(r.keys(), "/SUB\r");
    promptIndexFolder(r.ps);
    EXPECT_EQ(screenRow(r.ps.console, 7).substr(0, 45), " Enter location of VANTOLIX download files:  ");
    // Five more characters than the folder: the blank in front and the four of "/SUB".
    EXPECT_EQ(screenRow(r.ps.console, 9).substr(0, r.folder.path.size() + 5), " " + r.folder.path + "/SUB");
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path + "/SUB");
    EXPECT_FALSE(r.ps.abortRequested);
}

TEST(EnterDownloadFolder, AMissingFolderIsCreatedWithEnter) {
    FolderRig r;
    r.ps.settings.downloadFolder = r.folder.path + "/NEW";
    // Enter takes the offered answer, <Y>.
    typeText(r.keys(), "\r");
    enterDownloadFolder(r.ps);
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** " + r.folder.path + "/NEW directory not found"));
    EXPECT_TRUE(screenContains(r.ps.console, " Do you wish to create it [Y/N]? <Y>"));
    EXPECT_TRUE(isFolder(r.folder.path + "/NEW"));
    EXPECT_EQ(currentFolder(), r.folder.path + "/NEW");
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path + "/NEW");
    EXPECT_EQ(r.ps.settings.indexName, "NEW");
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "");
    // An index without records is an empty file. Reading no bytes could also mean that there is no
    // file, so its presence is checked separately.
    EXPECT_TRUE(fs::exists("VANTOLIX.IND"));
    EXPECT_FALSE(r.ps.abortRequested);
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

TEST(EnterDownloadFolder, RefusingTheFolderAndTheAbortGoesOnInThePreviousFolder) {
    for (const char* refusal : {"n", "\x1b"}) {
        FolderRig r;
        fs::create_directory("OLD");
        // Standing in OLD and not in the start folder shows which of the two is used after a
        // refusal: the folder the program was in.
        changeFolder("OLD");
        r.ps.settings.downloadFolder = r.folder.path + "/NEW";
        // The first key refuses to create the folder, by "n" or by Esc, and the second declines
        // the abort, so the work goes on.
        typeText(r.keys(), std::string(refusal) + "n");
        enterDownloadFolder(r.ps);
        EXPECT_TRUE(screenContains(r.ps.console, " Abort downloading [Y/N]? <N> ")) << refusal;
        EXPECT_FALSE(r.ps.abortRequested) << refusal;
        EXPECT_FALSE(fs::exists(r.folder.path + "/NEW")) << refusal;
        EXPECT_EQ(currentFolder(), r.folder.path + "/OLD") << refusal;
        EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path + "/OLD") << refusal;
        EXPECT_EQ(r.ps.settings.indexName, "OLD") << refusal;
        EXPECT_TRUE(fs::exists("VANTOLIX.IND")) << refusal;
        // The stored folder is no longer the one asked for, so the settings are marked for saving.
        EXPECT_TRUE(r.ps.settings.changed) << refusal;
        EXPECT_EQ(r.keys().readsPastEnd, 0) << refusal;
    }
}

TEST(EnterDownloadFolder, TheOldIndexIsSavedInTheOldFolderBeforeTheNewOneIsLoaded) {
    FolderRig r;
    fs::create_directories("OLD");
    fs::create_directories("NEXT");
    writeHistoryFile("NEXT/C51234.HIS");
    changeFolder("OLD");
    IndexRecord kept;
    kept.moduleSerial = "C11111";
    kept.kind = "HIS";
    kept.owner = "KEPT OWNER";
    r.ps.index.table = {kept};
    r.ps.index.count = 1;
    // The record exists only in memory, and this flag marks it as not yet saved. Without a save
    // before the change of folder it would be lost, or end up in the index of NEXT.
    r.ps.index.changed = true;
    r.ps.settings.downloadFolder = "NEXT";
    enterDownloadFolder(r.ps);
    EXPECT_NE(readFileBytes(r.folder.path + "/OLD/VANTOLIX.IND").find("C11111,HIS"), std::string::npos);
    EXPECT_EQ(currentFolder(), r.folder.path + "/NEXT");
    // The table is replaced, not added to: the record from OLD is gone and the one history file in
    // NEXT is all it holds.
    ASSERT_EQ(r.ps.index.table.size(), 1u);
    EXPECT_EQ(r.ps.index.table[0].moduleSerial.str(), "C51234");
    EXPECT_EQ(r.ps.index.count, 1);
}

TEST(EnterDownloadFolder, ANestedFolderWhoseParentIsMissingCannotBeCreated) {
    FolderRig r;
    // NEW does not exist either. Only the last level of a path is created, so making SUB fails and
    // NEW must not appear as a side effect.
    r.ps.settings.downloadFolder = r.folder.path + "/NEW/SUB";
    typeText(r.keys(), "y");  // create
    typeText(r.keys(), "x");  // the key after the error
    typeText(r.keys(), "y");  // abort
    enterDownloadFolder(r.ps);
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** Unable to create directory"));
    EXPECT_TRUE(r.ps.abortRequested);
    EXPECT_FALSE(fs::exists(r.folder.path + "/NEW"));
    // Even when the user aborts, the setting goes back to a folder that exists.
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path);
    EXPECT_EQ(currentFolder(), r.folder.path);
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

TEST(EnterDownloadFolder, ADriveLetterGivesTheDriveMessageThenTheNotFoundPath) {
    FolderRig r;
    r.ps.settings.downloadFolder = "d:/HEATERS";
    typeText(r.keys(), "x");   // the key after the drive message
    typeText(r.keys(), "\r");  // create: there is no such drive
    typeText(r.keys(), "x");   // the key after the error
    typeText(r.keys(), "n");   // go on
    enterDownloadFolder(r.ps);
    // The drive letter is shown as a capital although it was stored as "d:", while the message
    // about the path repeats the text as it was stored.
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** Unable to locate D: drive as specified"));
    EXPECT_TRUE(screenContains(r.ps.console, "               Please exit program and check your computer"));
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** d:/HEATERS directory not found"));
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** Unable to create directory"));
    // On Linux "d:" is a valid folder name, so it could be created by mistake below the current
    // folder. The drive letter has to be recognised before that.
    EXPECT_FALSE(fs::exists(r.folder.path + "/d:"));
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path);
    EXPECT_FALSE(r.ps.abortRequested);
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

// An arrow or Delete key arrives as two codes; the second (80 'P', 83 'S') must not be
// left behind to answer the next question.
TEST(EnterDownloadFolder, AnExtendedKeyAnswersOneQuestionOnly) {
    FolderRig atCreate;
    atCreate.ps.settings.downloadFolder = atCreate.folder.path + "/NEW";
    pressKey(atCreate.keys(), namedKey(NamedKey::Delete));  // any other key creates
    typeText(atCreate.keys(), "q");
    enterDownloadFolder(atCreate.ps);
    EXPECT_TRUE(isFolder(atCreate.folder.path + "/NEW"));
    // If just the first code of Delete had been read, its second one, 'S', would be waiting here
    // in place of the 'q'.
    EXPECT_EQ(readKey(atCreate.ps.console), 'q');

    FolderRig afterDrive;
    afterDrive.ps.settings.downloadFolder = "d:/HEATERS";
    // A leftover 'P' would answer the question that follows. There any key other than a refusal
    // creates the folder, so the attempt would fail and show the error checked for below.
    pressKey(afterDrive.keys(), namedKey(NamedKey::Down));  // the key after the drive message
    typeText(afterDrive.keys(), "n");                       // do not create
    typeText(afterDrive.keys(), "n");                       // do not abort
    enterDownloadFolder(afterDrive.ps);
    EXPECT_FALSE(screenContains(afterDrive.ps.console, "Unable to create directory"));
    EXPECT_FALSE(afterDrive.ps.abortRequested);
    EXPECT_EQ(afterDrive.keys().readsPastEnd, 0);
}

// The editor stops where the stored folder ends, so what is shown is what is kept.
TEST(DownloadFolderPrompt, APathLongerThanTheFolderFieldIsNotTypedPastIt) {
    FolderRig r;
    r.ps.settings.downloadFolder = "";
    // The slash and 258 letters make 259 characters, the most the editor takes. The "B" after them
    // is the 260th and has to be dropped, both on the screen and in the setting.
    const std::string fits = "/" + std::string(258, 'A');
    typeText(r.keys(), fits + "B\r");
    promptDownloadFolder(r.ps);
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), fits);
    EXPECT_FALSE(screenContains(r.ps.console, "B"));
}

TEST(EnterFolder, AMissingFolderIsReportedAndTheCurrentFolderTakesItsPlace) {
    FolderRig r;
    r.ps.settings.downloadFolder = "C:/GONE";
    // One key for the message about the drive and one for the folder that was not found. Nothing
    // is asked in between, because enterFolder does not offer to create.
    typeText(r.keys(), "xx");
    enterFolder(r.ps.console, r.ps.settings, r.ps.startFolder);
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** Unable to locate C: drive as specified"));
    EXPECT_TRUE(screenContains(r.ps.console, " *** ERROR *** C:/GONE directory not found"));
    EXPECT_FALSE(screenContains(r.ps.console, "create"));
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path);
    EXPECT_EQ(r.ps.settings.indexName, indexNameOf(r.folder.path));
    EXPECT_TRUE(r.ps.settings.changed);
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

TEST(EnterFolder, AnExistingFolderIsEnteredQuietly) {
    FolderRig r;
    fs::create_directory("DATA");
    r.ps.settings.downloadFolder = r.folder.path + "/DATA";
    enterFolder(r.ps.console, r.ps.settings, r.ps.startFolder);
    EXPECT_EQ(currentFolder(), r.folder.path + "/DATA");
    // Nothing was replaced, so there is nothing to save. Compare the test above, where the
    // fallback folder sets the flag.
    EXPECT_FALSE(r.ps.settings.changed);
    EXPECT_EQ(r.ps.settings.indexName, "DATA");
    EXPECT_FALSE(screenContains(r.ps.console, "ERROR"));
}

// A relative folder is taken from the start folder wherever the program stands, so
// Enter at the prompt keeps the same folder after start-up has changed into it.
TEST(EnterDownloadFolder, ARelativeFolderIsTakenFromTheStartFolder) {
    FolderRig r;
    fs::create_directories("DATA/DATA2");
    writeHistoryFile("DATA/C51234.HIS");
    r.ps.settings.downloadFolder = "DATA";
    // Stands for start-up: the program is now inside DATA, while the setting still holds the
    // relative name.
    enterFolder(r.ps.console, r.ps.settings, r.ps.startFolder);
    EXPECT_EQ(currentFolder(), r.folder.path + "/DATA");
    typeText(r.keys(), "\r");
    promptDownloadFolder(r.ps);
    enterDownloadFolder(r.ps);
    EXPECT_FALSE(screenContains(r.ps.console, "not found"));
    EXPECT_EQ(currentFolder(), r.folder.path + "/DATA");
    // The setting keeps its relative form. Taken from the current folder instead of the start
    // folder, it would mean DATA/DATA, which does not exist.
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), "DATA");
    EXPECT_EQ(r.ps.settings.indexName, "DATA");
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "C51234,HIS,2024-03-05,OWNER,H-1\r\n");
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

// The editor upper-cases what is typed; an existing folder spelled in another case is
// found (and created under a parent spelled so), and its spelling is kept.
TEST(EnterDownloadFolder, AFolderTypedInAnotherLetterCaseIsFound) {
    FolderRig r;
    fs::create_directories("fleet.2/north");
    r.ps.settings.downloadFolder = "FLEET.2/NORTH";
    enterDownloadFolder(r.ps);
    EXPECT_FALSE(screenContains(r.ps.console, "not found"));
    EXPECT_EQ(currentFolder(), r.folder.path + "/fleet.2/north");
    // Both levels take the spelling found on the disk, and the path stays relative as it was
    // given.
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), "fleet.2/north");
    EXPECT_EQ(r.ps.settings.indexName, "north");

    // The parent is matched to fleet.2. No folder called south exists in any letter case, so the
    // last level is created as typed, in capitals, and not beside fleet.2 under a second FLEET.2.
    r.ps.settings.downloadFolder = r.folder.path + "/FLEET.2/SOUTH";
    typeText(r.keys(), "\r");
    enterDownloadFolder(r.ps);
    EXPECT_TRUE(isFolder(r.folder.path + "/fleet.2/SOUTH"));
    EXPECT_EQ(currentFolder(), r.folder.path + "/fleet.2/SOUTH");
    EXPECT_EQ(r.ps.settings.downloadFolder.str(), r.folder.path + "/fleet.2/SOUTH");
    EXPECT_EQ(r.keys().readsPastEnd, 0);
}

}  // namespace
