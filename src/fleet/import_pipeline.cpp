// Readers make files ready in order, writers (each on a connection of its own) take them
// in order, and the calling thread tells each result once it and all before it are done.
// Each file is still one transaction of its own on one connection.
#include "fleet/import_pipeline.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Files made ready beyond the last one told: bounds the memory the rows ahead take.
constexpr std::size_t FilesAhead = 16;
constexpr int Readers = 3;

struct Slot {
    enum class Stage { Waiting, Ready, Done };
    Stage stage = Stage::Waiting;
    PreparedDownload prepared;
    ImportResult result;
};

class Pipeline {
public:
    Pipeline(const ImportSession& session, const std::vector<std::string>& paths, TextToUtf8 toUtf8)
        : session_(session), paths_(paths), toUtf8_(toUtf8), slots_(paths.size()) {}

    // The session's engine writes, and `more` writers each on a connection of its own, opened
    // by its thread while the first files are read (one that cannot be opened is done
    // without: the others write its share).
    void run(FleetEngine& engine, std::size_t more, const TellImport& tell) {
        std::vector<std::thread> threads;
        for (int i = 0; i < Readers; ++i) threads.emplace_back([this] { readFiles(); });
        threads.emplace_back([this, &engine] { writeFiles(engine); });
        for (std::size_t i = 0; i < more; ++i) threads.emplace_back([this] { writeOnAConnectionOfItsOwn(); });
        for (std::size_t i = 0; i < paths_.size(); ++i) tell(i, resultOf(i));
        for (std::thread& thread : threads) thread.join();
    }

private:
    // The next file to read, or false when all are taken; waits while enough are ahead.
    bool takeToRead(std::size_t& index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return nextRead_ >= paths_.size() || nextRead_ < told_ + FilesAhead; });
        if (nextRead_ >= paths_.size()) return false;
        index = nextRead_++;
        return true;
    }

    void readFiles() {
        for (std::size_t i; takeToRead(i);) {
            PreparedDownload prepared;
            ImportResult failed;
            bool ready = prepareFileInSession(session_, paths_[i], toUtf8_, prepared, failed);
            std::lock_guard<std::mutex> lock(mutex_);
            Slot& slot = slots_[i];
            slot.stage = ready ? Slot::Stage::Ready : Slot::Stage::Done;
            if (ready) slot.prepared = std::move(prepared);
            else slot.result = std::move(failed);
            changed_.notify_all();
        }
    }

    // The next file to write once it is read, or false when all are taken; a file that
    // could not be read is done already and passed over.
    bool takeToWrite(std::size_t& index) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (nextWrite_ >= paths_.size()) return false;
            index = nextWrite_++;
            changed_.wait(lock, [&] { return slots_[index].stage != Slot::Stage::Waiting; });
            if (slots_[index].stage == Slot::Stage::Ready) return true;
        }
    }

    void writeFiles(FleetEngine& engine) {
        for (std::size_t i; takeToWrite(i);) {
            ImportResult result = writeFileInSession(engine, paths_[i], slots_[i].prepared);
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[i].result = std::move(result);
            slots_[i].stage = Slot::Stage::Done;
            changed_.notify_all();
        }
    }

    void writeOnAConnectionOfItsOwn() {
        std::string error;
        std::unique_ptr<FleetEngine> engine = openFleetEngine(session_.target, error);
        if (engine != nullptr) writeFiles(*engine);
    }

    // The file's result once it is done; its rows are let go here, off the writer's time.
    ImportResult resultOf(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slots_[index].stage == Slot::Stage::Done; });
        told_ = index + 1;
        changed_.notify_all();
        PreparedDownload written = std::move(slots_[index].prepared);
        ImportResult result = std::move(slots_[index].result);
        lock.unlock();
        return result;
    }

    const ImportSession& session_;
    const std::vector<std::string>& paths_;
    TextToUtf8 toUtf8_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t nextRead_ = 0, nextWrite_ = 0, told_ = 0;
};

// As many writers as the session's engine writes with at once and the files give work to.
std::size_t moreWriters(ImportSession& session, std::size_t files) {
    const std::size_t wanted = static_cast<std::size_t>(session.engine->writersAtOnce());
    return files > wanted ? wanted - 1 : files > 0 ? files - 1 : 0;
}

}  // namespace

void importFilesInSession(ImportSession& session, const std::vector<std::string>& paths, TextToUtf8 toUtf8,
                          const TellImport& tell) {
    Pipeline pipeline(session, paths, toUtf8);
    pipeline.run(*session.engine, moreWriters(session, paths.size()), tell);
}
