#include "util/ProductInfo.h"

namespace quillmarsh
{
juce::String builtFormatNames()
{
    juce::StringArray formats;
   #if JucePlugin_Build_VST3
    formats.add ("VST3");
   #endif
   #if JucePlugin_Build_AU
    formats.add ("AU");
   #endif
   #if JucePlugin_Build_LV2
    formats.add ("LV2");
   #endif
   #if JucePlugin_Build_AAX
    formats.add ("AAX");
   #endif
   #if JucePlugin_Build_Standalone
    formats.add ("Standalone");
   #endif
    return formats.joinIntoString (", ");
}
} // namespace quillmarsh
