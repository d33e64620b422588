#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "engines/gig/Engine.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "plugins/InstrumentEditorFactory.h"

namespace Varnox::test {

inline ::gig::DimensionRegion* CellOf(::gig::Instrument& instrument, int key) {
    return instrument.GetRegion(key)->DimensionRegions[0].get();
}

inline ::gig::Sample* SampleAt(::gig::Instrument& instrument, unsigned index) {
    for (::gig::Sample* sample : instrument.GetFile()->AllSamples())
        if (index-- == 0) return sample;
    return nullptr;
}

/// An editor that does on its own thread what a test tells it to.
class RemoteEditor : public InstrumentEditor {
public:
    using Job = std::function<void(RemoteEditor&, ::gig::Instrument&)>;

    /// This kind of editor is registered for as long as this object lives. When it goes, it quits
    /// and gives back every editor of the kind, so that the next test finds none.
    class Kind {
    public:
        Kind() : registrator(kName) {}
        ~Kind() {
            for (RemoteEditor* editor : living) editor->Quit();
            InstrumentEditorFactory::ClosePlugins();
        }
        Kind(const Kind&) = delete;
        Kind& operator=(const Kind&) = delete;

    private:
        const InstrumentEditorFactory::Registrator<RemoteEditor> registrator;
    };

    /// Has the manager launch an editor, while a `Kind` lives.
    static RemoteEditor& Open(const InstrumentManager::instrument_id_t& id) {
        gig::Engine::instruments().LaunchInstrumentEditor(id);
        return *living.back();
    }

    // On the test's thread, as the factory makes and frees editors there.
    RemoteEditor() { living.push_back(this); }
    ~RemoteEditor() override {
        StopThread();
        std::erase(living, this);
    }

    /// One job at a time.
    std::future<void> Start(Job job) {
        const std::lock_guard guard(mutex);
        task = Task(std::move(job));
        return task.get_future();
    }

    void Run(Job job) { Start(std::move(job)).get(); }

    /// Returns when the manager has cleaned up behind it.
    void Quit() { StopThread(); }

    /// Announces a change of `object`, makes it and reports it done.
    void Change(void* object, const String& type, const std::function<void()>& change) {
        NotifyDataStructureToBeChanged(object, type);
        change();
        NotifyDataStructureChanged(object, type);
    }

    void GiveSample(::gig::DimensionRegion* cell, ::gig::Sample* sample) {
        Change(cell, "gig::DimensionRegion", [&] {
            NotifySampleReferenceChanged(std::exchange(cell->SampleRef, sample), sample);
        });
    }

private:
    using Task = std::packaged_task<void(RemoteEditor&, ::gig::Instrument&)>;

    static constexpr char kName[] = "Remote";
    static inline std::vector<RemoteEditor*> living;

    int RunEditor(void* instrument, String, String) override {
        while (Sleep(200)) {
            std::unique_lock lock(mutex);
            Task next = std::move(task);
            lock.unlock();
            if (next.valid()) next(*this, *static_cast<::gig::Instrument*>(instrument));
        }
        return 0;
    }

    bool SupportsInstrumentType(String name, String version) override {
        return name == "libsorvel" && version == "3.2.1";
    }

    String EditorName() override { return kName; }

    std::mutex mutex;
    Task task;
};

}  // namespace Varnox::test
