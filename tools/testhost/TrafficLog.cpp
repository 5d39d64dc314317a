/*
 * Records what a hosted plug-in reports about its parameters and prints it grouped by parameter.
 * The constructor registers with each mapped parameter; the callbacks turn the host's parameter
 * index into a layout index and append an event to one list, which printAndClear empties. Reports
 * can come from several threads, so that list is touched only under the mutex.
 */
#include "TrafficLog.h"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace quillmarsh::testhost
{
namespace
{
constexpr int printedDigits = 7;
}

TrafficLog::TrafficLog (const ParameterLayoutTable& table, const ParameterMap& parameterMap) : layout (table), map (parameterMap)
{
    for (int i = 0; i < layout.size(); ++i)
    {
        auto& hosted = map.hosted (i);
        const int index = hosted.getParameterIndex();
        // Grows the table to fit, with -1 in the gaps: index 5 on an empty table makes six
        // entries, of which 0 to 4 stay -1.
        if (index >= (int) layoutIndexByParameterIndex.size())
            layoutIndexByParameterIndex.resize ((size_t) index + 1, -1);
        layoutIndexByParameterIndex[(size_t) index] = i;
        hosted.addListener (this);
    }
}

TrafficLog::~TrafficLog()
{
    for (int i = 0; i < layout.size(); ++i)
        map.hosted (i).removeListener (this);
}

int TrafficLog::layoutIndexOf (int parameterIndex) const
{
    return juce::isPositiveAndBelow (parameterIndex, (int) layoutIndexByParameterIndex.size())
               ? layoutIndexByParameterIndex[(size_t) parameterIndex]
               : -1;
}

void TrafficLog::add (int parameterIndex, const juce::String& event)
{
    const int layoutIndex = layoutIndexOf (parameterIndex);
    if (layoutIndex < 0)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    heard.push_back ({ layoutIndex, event });
}

void TrafficLog::parameterValueChanged (int parameterIndex, float newValue)
{
    const int layoutIndex = layoutIndexOf (parameterIndex);
    if (layoutIndex < 0)
        return;
    // The precision counts significant digits, not decimals: 1234.56789 prints as 1234.568.
    std::ostringstream s;
    s << "value=" << std::setprecision (printedDigits) << layout[layoutIndex].convertFrom0to1 (newValue);
    add (parameterIndex, s.str());
}

void TrafficLog::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    add (parameterIndex, gestureIsStarting ? "begin" : "end");
}

void TrafficLog::printAndClear (const juce::String& when)
{
    // Swapping keeps the lock short, so a reporting thread does not wait for the console output
    // below.
    std::vector<Heard> taken;
    {
        const std::lock_guard<std::mutex> guard (lock);
        taken.swap (heard);
    }

    if (taken.empty())
    {
        std::cout << "heard " << when << " nothing\n";
        return;
    }

    // Events for parameters 3, 1, 3 give the order 3, 1 and so two lines.
    std::vector<int> order;
    for (const auto& h : taken)
        if (std::find (order.begin(), order.end(), h.layoutIndex) == order.end())
            order.push_back (h.layoutIndex);

    for (const int index : order)
    {
        std::cout << "heard " << when << " " << layout[index].getParameterID();
        for (const auto& h : taken)
            if (h.layoutIndex == index)
                std::cout << " " << h.event;
        std::cout << "\n";
    }
}
} // namespace quillmarsh::testhost
