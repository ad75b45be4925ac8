// The date and time texts of the service table.
#pragma once

// date: at least 10 characters, time at least 6. Years before 2000 are
// MM/DD/YY (the year minus 1900); from 2000 on MM.DD.YY, as every date
// text of the system writes them.
void date_time_texts(int year, int month, int day, int hour, int minute, char* date, char* time);
