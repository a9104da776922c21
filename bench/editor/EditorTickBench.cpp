// The editor's 33 ms timer runs for as long as the window is open; these measure one tick
// during the opening sweep and one after it, in microseconds. The glow layer's own repaint is
// measured in GlowBench.
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    struct OpenWindow
    {
        OpenWindow()  { editor.reset (dynamic_cast<TARNOVAAudioProcessorEditor*> (processor.createEditor())); }
        ~OpenWindow() { processor.editorBeingDeleted (editor.get()); editor.reset(); }

        TARNOVAAudioProcessor processor;
        std::unique_ptr<TARNOVAAudioProcessorEditor> editor;
    };
}

// A settled window: the activity flag copy, the mouse query and the glow's dead-band test.
static void BM_EditorTickAfterSweep (benchmark::State& state)
{
    OpenWindow window;
    window.editor->stopTimer();   // ticks are driven by hand

    for (int i = 0; i < TARNOVAAudioProcessorEditor::sweepTicks; ++i)
        window.editor->timerCallback();

    bool active = false;

    for (auto _ : state)
    {
        window.processor.signalActive.store (active = ! active, std::memory_order_relaxed);
        window.editor->timerCallback();
    }
}
BENCHMARK (BM_EditorTickAfterSweep)->Unit (benchmark::kMicrosecond);

// A sweep tick also moves the three controls (and repaints them later, not measured here).
static void BM_EditorSweepTick (benchmark::State& state)
{

    for (auto _ : state)
    {
        state.PauseTiming();
        auto window = std::make_unique<OpenWindow>();
        window->editor->stopTimer();
        state.ResumeTiming();

        for (int i = 0; i < TARNOVAAudioProcessorEditor::sweepTicks; ++i)
            window->editor->timerCallback();

        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * TARNOVAAudioProcessorEditor::sweepTicks);
}
BENCHMARK (BM_EditorSweepTick)->Unit (benchmark::kMicrosecond)->Iterations (200);
