"""The real velmora in a real window: chase images appear, a letter key makes the picture
stay, ESC ends the program at once with status 0."""

import time

import pytest

import states
from harness import PATIENCE, check_bound, count

# ESC to exit, timed from the start of xdotool, takes about 35 ms here: half a second is more
# than ten times that, and still short of what a user would notice as a lag.
ESC_EXIT_SECONDS = 0.5


@pytest.mark.timing
def test_images_a_letter_makes_the_picture_stay_and_esc_ends(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture)
    # The intro ends with any key; the images follow.
    states.to_images(display)
    # A letter key switches the wait on: the picture after the next image stays, the beep
    # after it having sounded.
    offset = sound_capture.size()
    display.key("a")
    states.beep_over(sound_capture, states.first_sound(sound_capture, offset, "the beep after the image"))
    first = display.screen()
    time.sleep(2.5)  # watched for longer than an image stays without the wait
    second = display.screen()
    assert first == second, "the picture changed while the program was waiting"
    assert count(second, 12) > 0, "the waiting picture has no final ring"
    start = time.monotonic()
    display.key("Escape")
    status, elapsed = velmora.wait(PATIENCE, since=start)
    print(f"ESC to exit: {elapsed * 1000:.0f} ms")
    assert status == 0, f"exit status {status}"
    check_bound(elapsed < ESC_EXIT_SECONDS, f"ESC took {elapsed:.3f} s to end the program")
