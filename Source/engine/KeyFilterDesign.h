#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

// Second-order Butterworth designs of the sidechain key filters.
namespace quillmarsh::keyfilter
{
inline constexpr float defaultHighPassHz = 20.0f;
inline constexpr float defaultLowPassHz = 20000.0f;
inline constexpr float lowestDesignHz = 1.0f;
// Keeps every design clear of Nyquist, where the bilinear design stops being stable.
inline constexpr double highestDesignRatio = 0.49;

// The cutoff actually designed: above 0 Hz and at most 0.49 x the sample rate.
[[nodiscard]] inline double designCutoff (double requestedHz, double sampleRate, double fallbackHz) noexcept
{
    if (! std::isfinite (requestedHz))
        requestedHz = fallbackHz;

    const double highest = highestDesignRatio * sampleRate;
    return juce::jlimit ((double) lowestDesignHz, juce::jmax ((double) lowestDesignHz, highest), requestedHz);
}

// JUCE's designs compute in the coefficient type, with the rate converted to it first.
template <typename T>
[[nodiscard]] typename juce::dsp::IIR::Coefficients<T>::Ptr makeHighPass (double sampleRate, double cutoffHz)
{
    const auto f = designCutoff (cutoffHz, sampleRate, defaultHighPassHz);
    return juce::dsp::IIR::Coefficients<T>::makeHighPass (sampleRate, static_cast<T> (f));
}

template <typename T>
[[nodiscard]] typename juce::dsp::IIR::Coefficients<T>::Ptr makeLowPass (double sampleRate, double cutoffHz)
{
    const auto f = designCutoff (cutoffHz, sampleRate, defaultLowPassHz);
    return juce::dsp::IIR::Coefficients<T>::makeLowPass (sampleRate, static_cast<T> (f));
}

// A second-order set that passes the key unchanged: filters start with it so that every
// later design keeps the same order and never reallocates filter memory.
template <typename T>
[[nodiscard]] typename juce::dsp::IIR::Coefficients<T>::Ptr makePassThrough()
{
    return new juce::dsp::IIR::Coefficients<T> (T (1), T (0), T (0), T (1), T (0), T (0));
}
} // namespace quillmarsh::keyfilter
