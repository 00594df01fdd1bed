// Classification entry: projection, coarse selection, per-class scoring,
// ranking, score normalisation and the voiced-pair check.
#pragma once

// Leaves at most ten ranked candidates (class indices) in candidateList.
void ClassifyCharacter(const float* features);
