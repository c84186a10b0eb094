// --speed: the logic draws at most so many lines a second, so that a picture can be watched
// as it grows. Whether it does is machine::frameChangesPaced().
#pragma once

// 0: no pacing, every line as fast as it can be drawn.
void setLinesPerSecond(int linesPerSecond);
// Called for every change of the frame, on the logic's thread: sleeps until that change is due.
void paceFrameChange();
// Ctrl+Break: the rest is drawn at full speed, so that the logic reaches the break at once.
void stopPacing();

// ESC ends a picture drawn with the pacing at once: the logic draws a picture without looking
// at the keys and would take the ESC only after it. At a prompt, whose echo and cursor stay
// within a line of text between two looks at the keys, ESC stays a key like any other.
// The rows of a change, on the logic's thread.
void pacedRowsDrawn(int firstRow, int lastRow);
// The logic takes the keys, under the keys' lock: what it draws next comes after them.
void keysTaken();
// ESC pressed, under the keys' lock: true when it ends the picture being drawn.
bool escapePressed();
// On the logic's thread as it draws: true once an ESC pressed meanwhile ends the picture.
bool escapeEndsPicture();
