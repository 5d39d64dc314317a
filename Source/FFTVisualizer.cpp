/*
 * Fills itself with black, while a 16 ms timer runs from its construction to its destruction.
 */
#include "FFTVisualizer.h"

FFTVisualizer::FFTVisualizer() { startTimer (16); }
FFTVisualizer::~FFTVisualizer() { stopTimer(); }

void FFTVisualizer::pushSamples (const float*, const float*, int, double) {}

void FFTVisualizer::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void FFTVisualizer::timerCallback() {}
