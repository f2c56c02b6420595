// Random valid HNM pictures for differential tests: every tree code, isometry, vector kind and
// coefficient token, with vectors whose sources stay inside the picture.
#pragma once

#include "tools/writers/hnm_picture_writer.h"

#include <cstdint>
#include <random>
#include <vector>

// Payload of one random picture of width x height (multiples of 8); quality 1 .. 100.
std::vector<uint8_t> RandomHnmPicture(std::mt19937& p_Rng, int p_Width, int p_Height, bool p_Intra,
                                      int p_Quality);
// One random coefficient block written as raw tokens into p_Writer (never past position 63).
void RandomHnmCoefficientBlock(std::mt19937& p_Rng, HnmPictureWriter& p_Writer, bool p_Chroma);
