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

    void run(const std::vector<FleetEngine*>& writers, const TellImport& tell) {
        std::vector<std::thread> threads;
        for (int i = 0; i < Readers; ++i) threads.emplace_back([this] { readFiles(); });
        for (FleetEngine* engine : writers) threads.emplace_back([this, engine] { writeFiles(*engine); });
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
            slots_[i].prepared = PreparedDownload{};
            slots_[i].stage = Slot::Stage::Done;
            changed_.notify_all();
        }
    }

    ImportResult resultOf(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slots_[index].stage == Slot::Stage::Done; });
        told_ = index + 1;
        changed_.notify_all();
        return std::move(slots_[index].result);
    }

    const ImportSession& session_;
    const std::vector<std::string>& paths_;
    TextToUtf8 toUtf8_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t nextRead_ = 0, nextWrite_ = 0, told_ = 0;
};

// More connections to the session's database, as many as its engine writes with at once
// and the files give work to; one that cannot be opened is done without.
std::vector<std::unique_ptr<FleetEngine>> moreWriters(const ImportSession& session, std::size_t files) {
    std::vector<std::unique_ptr<FleetEngine>> more;
    const std::size_t wanted = static_cast<std::size_t>(session.engine->writersAtOnce());
    for (std::size_t i = 1; i < wanted && i < files; ++i) {
        std::string error;
        std::unique_ptr<FleetEngine> engine = openFleetEngine(session.target, error);
        if (engine == nullptr) break;
        more.push_back(std::move(engine));
    }
    return more;
}

}  // namespace

void importFilesInSession(ImportSession& session, const std::vector<std::string>& paths, TextToUtf8 toUtf8,
                          const TellImport& tell) {
    std::vector<std::unique_ptr<FleetEngine>> more = moreWriters(session, paths.size());
    std::vector<FleetEngine*> writers{session.engine.get()};
    for (const auto& engine : more) writers.push_back(engine.get());
    Pipeline pipeline(session, paths, toUtf8);
    pipeline.run(writers, tell);
}
