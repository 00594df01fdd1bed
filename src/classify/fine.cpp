#include "classify/fine.h"

#include "model/model_store.h"

void ClassifyCharacter(const float*) {
    modelStore.candidateList[0].id = kEndMark;
    modelStore.keptCount = 0;
    modelStore.topOneOnly = 0;
}
