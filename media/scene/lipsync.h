// Mouth shapes from a recorded voice: a once-over analysis of loudness and zero-crossing
// intervals in blocks of 256 samples, then nine weights for any playing time.
#pragma once

#include <cstdint>
#include <memory>

class CLipSync {
public:
    // Analyses 16-bit mono samples taken as 22050 per second. A negative gain, or no samples,
    // leaves the analysis empty and Evaluate then changes nothing. p_Weights may be null (all 1.0).
    CLipSync& Analyse(const std::int16_t* p_Samples, std::uint32_t p_Count, float p_Smooth, float p_Stretch,
                      const float* p_Weights, float p_Gain);
    // Nine weights ("-s", "-i", "-a", "-e", "-o", "-w", "-n", "-p", then the closed base mouth)
    // at p_Time seconds.
    void Evaluate(float* p_Out, float p_Time);
    void Free();

    // Block count + 16, as long as the analysis holds tables; 0 otherwise.
    std::uint32_t GetTableSize() const { return m_TableSize; }
    // The level and the eight band shares (1/256) of voice block k (from 0), 0 past the voice.
    std::int32_t GetLevel(std::uint32_t p_Block) const;
    std::uint8_t GetBand(std::uint32_t p_Block, int p_Band) const;

private:
    float m_W[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::int16_t* m_Samples = nullptr;
    std::unique_ptr<std::int32_t[]> m_Levels;
    std::unique_ptr<std::uint8_t[]> m_Bands;
    std::unique_ptr<float[]> m_Previous;
    float m_Gain = 0.0f;
    std::uint32_t m_SampleCount = 0;
    std::uint32_t m_TableSize = 0;
    float m_Duration = 0.0f;
    float m_Smooth = 0.0f;
    float m_PreviousTime = 100.0f;
    float m_PreviousBands[4] = {};
    std::int32_t m_Loudest = 1;
    // Entries allocated: voices under eight blocks get room for the whole evaluation window.
    std::uint32_t m_Capacity = 0;
};
