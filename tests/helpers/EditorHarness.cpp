/*
 * Builds the processor's editor, shows it on the desktop and pumps messages until it is ready;
 * closing destroys it while processor and display lock still live.
 */
#include "helpers/EditorHarness.h"

#include "helpers/ScreenPlacement.h"

namespace quillmarsh::test
{
EditorHarness::EditorHarness (const Options& options)
{
    if (options.prepare)
        harness.prepare (options.sampleRate, 512);
    // Runs before the editor exists, so its constructor already sees what the hook changed.
    if (options.beforeOpening)
        options.beforeOpening (harness);

    owned.reset (harness.processor().createEditorIfNeeded());
    editorPtr = dynamic_cast<PluginEditor*> (owned.get());
    jassert (editorPtr != nullptr);
    placeOnScreen (*editorPtr);
    editorPtr->addToDesktop (0);
    editorPtr->setVisible (true);
    editorPtr->toFront (false); // above windows of other tests on the same display
    pumpUntil ([this] { return editorPtr->isInitialised && editorPtr->isShowing(); }, 10000);
    pumpMessages (30);
}

EditorHarness::~EditorHarness()
{
    close();
}

void EditorHarness::close()
{
    // Harmless when repeated, as in the destructor after an explicit close.
    owned.reset();
    editorPtr = nullptr;
    pumpMessages (5);
}
} // namespace quillmarsh::test
