[playlist]
NumberOfEntries=3
File1=http://radio.example.org:8000/stream
Title1=Example Radio
Length1=-1
File2=Music/two.ogg
Title2=Two
Length2=185
File3=/home/user/three.mp3
Version=2
